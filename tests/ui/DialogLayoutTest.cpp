// Dialog layout files: read in any case and order into the dialog's
// controls, written back whole in the writer's own format, and a file that
// cannot be read as a whole leaves the dialog as it was, with a trace that
// says where.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/sys/Files.h"
#include "tests/platform/FailingSave.h"
#include "tests/ui/DialogTestSupport.h"
#include "ui/dialogs/AppCtrlButtons.h"
#include "ui/dialogs/AppCtrlEdit.h"
#include "ui/dialogs/AppCtrlList.h"
#include "ui/dialogs/AppCtrlStatic.h"
#include "ui/dialogs/DialogParser.h"

namespace {

// Nine entries with identifiers 1 to 9, which the counts in the tests rely on. They vary on
// purpose: mixed case, colours without commas, a blank line, an unknown key, ID after other keys,
// and text outside any entry. POSITION gives left, right, top, bottom.
const char* const kEveryKind = R"(Lines outside an entry are passed over.
CONTROL BUTTON
	ID 1
	POSITION 0.1, 0.2, 0.3, 0.4
CONTROL END
control Text_Button
	tag "IDC_PLAY"
	id 2
	position 0.1234567, 0.5, 0.05, 0.15
	button_text "Play, now"
	font_style 3
	FONT_SIZE 0.05
	FONT_COLOR_DEFAULT 1, 2, 3, 4
	FONT_COLOR_SELECTED 5 6 7 8
	FONT_COLOR_HIGHLIGHTED 9, 10, 11, 12
	FRAME_COLOR 13, 14, 15, 16
	JUSTIFICATION_X 2
	JUSTIFICATION_Y 0
	FRAME_SOLID true
	FRAME_CORNER_SIZE 0.25
	NOT_A_KEY 1, 2, 3
CONTROL END
CONTROL BITMAP_BUTTON
	ID 3
	POSITION 0, 0.1, 0, 0.1
	ROTATION 2
	UP_BMP "up.bmp"
	DOWN_BMP "down.bmp"
CONTROL END
CONTROL LINE
	ID 4
	POSITION 0.2, 0.8, 0.5, 0.6
	COLOR 255, 0, 0, 255
	LINE_TYPE 15
CONTROL END
CONTROL SCROLLER
	ID 5
	POSITION 0.9, 1, 0, 1
	VERTICAL FALSE
	SCROLL_BUTTON_UP "a.bmp"
	SCROLL_BUTTON_DOWN "b.bmp"
	SCROLL_THUMB "c.bmp"
CONTROL END
CONTROL LIST
	ID 6
	POSITION 0.1, 0.5, 0.3, 0.7
	FONT_STYLE 1
	FONT_SIZE 0.04
	FONT_COLOR 1, 1, 1, 1
	FRAME_COLOR 2, 2, 2, 2
CONTROL END
CONTROL EDIT

	CURRENT_ENTRY "pilot"
	MAX_LEN 12
	ID 7
	POSITION 0.5, 0.9, 0.3, 0.35
	CARET_COLOR 9, 9, 9, 9
CONTROL END
CONTROL TEXT
	ID 8
	POSITION 0.5, 0.9, 0.4, 0.45
	CURRENT_ENTRY ""
	FRAME_SOLID TRUE
	JUSTIFICATION_X 1
CONTROL END
CONTROL FRAME
	ID 9
	POSITION 0, 1, 0, 1
	FRAME_SOLID FALSE
	FRAME_CORNER_SIZE 0.1
	FRAME_COLOR 0, 0, 255, 128
CONTROL END
)";

class DialogLayoutTest : public DialogFixture {
protected:
    // An empty dialog for a further reading, since the identifiers already in the fixture's own
    // dialog would be refused.
    std::unique_ptr<RecordingDialog> Fresh() { return std::make_unique<RecordingDialog>(); }
};

TEST_F(DialogLayoutTest, AFileWithEveryKindReadsWritesAndReadsAgainToTheSameControls) {
    dir.Write("every.dlg", kEveryKind);
    ASSERT_TRUE(dialog->LoadLayout("every.dlg"));
    ASSERT_EQ(9u, dialog->GetChildrenCount());
    // Refused controls do not make the parse fail. The next identifier is still 10, one above the
    // highest in use.
    DialogParser reader(dialog.get(), "every.dlg");
    EXPECT_TRUE(reader.Parse()) << "a second read: every identifier is taken, each control refused alone";
    EXPECT_EQ(9u, dialog->GetChildrenCount());
    EXPECT_EQ(10u, reader.GetNextId());

    auto* text = dynamic_cast<AppCtrlTextButton*>(dialog->FindControl(2));
    ASSERT_NE(nullptr, text);
    EXPECT_EQ("IDC_PLAY", text->GetTag());
    EXPECT_EQ("Play, now", text->GetCaption());
    EXPECT_EQ(3u, text->fontStyle);
    EXPECT_EQ(ColorRGBA(5, 6, 7, 8), text->colourSelected);
    EXPECT_EQ(2u, text->justifyX);
    EXPECT_EQ(1, text->frameSolid);
    // The file's order is left, right, top, bottom, while the rectangle's constructor takes left,
    // top, right, bottom, so the middle two values change places.
    EXPECT_EQ(AppNormalizedRect(0.1234567, 0.05, 0.5, 0.15), text->GetRect()) << "left, right, top, bottom";
    // This entry has no TAG, so one is made from its identifier.
    EXPECT_EQ("ID_CTRL_1", dialog->FindControl(1)->GetTag());
    auto* edit = dynamic_cast<AppCtrlEdit*>(dialog->FindControl(7));
    ASSERT_NE(nullptr, edit);
    EXPECT_EQ("pilot", edit->GetText());
    EXPECT_EQ(12u, edit->GetMaxLength());
    EXPECT_EQ(ColorRGBA(0, 255, 0, 255), edit->textColour) << "a key not given keeps its default";
    auto* scroller = dynamic_cast<AppCtrlScroller*>(dialog->FindControl(5));
    ASSERT_NE(nullptr, scroller);
    EXPECT_FALSE(scroller->IsVertical());
    EXPECT_EQ(3u, scroller->GetChildrenCount()) << "its parts are built from its keys";
    EXPECT_TRUE(dialog->FindControl(9)->IsInert());
    EXPECT_EQ(CTRL_LINE, dialog->FindControl(4)->GetType());

    ASSERT_TRUE(dialog->SaveLayout("saved.dlg"));
    const std::string first = dir.Read("saved.dlg");
    // The keys come out in the writer's own order and in capitals, whatever the source had, and
    // 0.1234567 is rounded to six decimals.
    EXPECT_NE(std::string::npos, first.find("CONTROL TEXT_BUTTON\n\tTAG \"IDC_PLAY\"\n\tID 2\n"
                                            "\tPOSITION 0.123457, 0.500000, 0.050000, 0.150000\n"
                                            "\tBUTTON_TEXT \"Play, now\"\n"))
        << first;
    EXPECT_NE(std::string::npos, first.find("\tTAG \"ID_CTRL_1\"\n")) << "generated tags are written";
    // The text before the first entry is not kept, so the saved file starts with a control.
    EXPECT_EQ(0u, first.find("CONTROL BUTTON\n")) << first;

    // The first save may lose digits, but a save of what was read from it must give the same
    // bytes. Comparing with the hand-written source would not work, as its format differs.
    auto again = Fresh();
    ASSERT_TRUE(again->LoadLayout("saved.dlg"));
    ASSERT_TRUE(again->SaveLayout("again.dlg"));
    EXPECT_EQ(first, dir.Read("again.dlg")) << "the second reading holds what the first wrote";
    EXPECT_DOUBLE_EQ(0.123457, again->FindControl(2)->GetRect().left) << "six decimals";
}

// A layout saved on Windows reads as the same file with plain line ends.
TEST_F(DialogLayoutTest, WindowsLineEndsReadAsPlainOnes) {
    dir.Write("plain.dlg", kEveryKind);
    ASSERT_TRUE(dialog->LoadLayout("plain.dlg"));
    ASSERT_TRUE(dialog->SaveLayout("plain-saved.dlg"));
    std::string crlf;
    // Puts a carriage return before each line feed. The second case below then cuts off the last
    // line feed, so that file ends in a lone carriage return after its final CONTROL END.
    for (const char* c = kEveryKind; *c; ++c) crlf += *c == '\n' ? std::string("\r\n") : std::string(1, *c);
    const struct {
        const char* what;
        std::string text;
    } cases[] = {
        {"every line", crlf},
        {"the last line without its line feed", crlf.substr(0, crlf.size() - 1)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        dir.Write("windows.dlg", c.text);
        auto read = Fresh();
        DialogParser reader(read.get(), "windows.dlg");
        EXPECT_TRUE(reader.Parse());
        EXPECT_EQ(9u, read->GetChildrenCount());
        EXPECT_EQ(10u, reader.GetNextId());
        auto* text = dynamic_cast<AppCtrlTextButton*>(read->FindControl(2));
        ASSERT_NE(nullptr, text);
        EXPECT_EQ("Play, now", text->GetCaption());
        ASSERT_TRUE(read->SaveLayout("windows-saved.dlg"));
        // Comparing saved files covers every value of every control, so a carriage return left in
        // any string would show here.
        EXPECT_EQ(dir.Read("plain-saved.dlg"), dir.Read("windows-saved.dlg"));
    }
}

TEST_F(DialogLayoutTest, ValuesConvertAsTheirTypesSay) {
    struct Case {
        ParameterType type;
        const char* text;
        uint64_t expected;
    };
    const Case cases[] = {
        {PARAM_WORD, "70000", 4464},       {PARAM_BYTE, "300", 44},      {PARAM_DWORD, "-1", 0xFFFFFFFFu},
        {PARAM_DWORD, "12abc", 12},        {PARAM_BOOL, "true", 1},      {PARAM_BOOL, "TrUe", 1},
        {PARAM_BOOL, "1", 0},              {PARAM_CHAR, "", 0},          {PARAM_CHAR, "x", 'x'},
        {PARAM_WORD, "junk", 0},
    };
    // Numbers too large for their field wrap: 70000 - 65536 is 4464 and 300 - 256 is 44. Digits
    // are read up to the first other character, so "12abc" gives 12 and "junk" gives 0. A BOOL is
    // true only for the word "true" in any case, so "1" is false.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(ParameterTypeName(c.type)) + " " + c.text);
        // Filled with a pattern so that a write past the field's own size changes bytes that are
        // compared below.
        uint64_t storage = 0x5A5A5A5A5A5A5A5Aull;
        Parameter p(c.type, &storage, "");
        ASSERT_TRUE(p.SetFromString(c.text));
        // Two bytes for a WORD, four for a DWORD and one for the rest. The masks pick the low
        // bytes, which on a little-endian machine are the ones at the address handed to the
        // parameter.
        const uint64_t mask = c.type == PARAM_WORD ? 0xFFFF : c.type == PARAM_DWORD ? 0xFFFFFFFF : 0xFF;
        EXPECT_EQ(c.expected, storage & mask);
        EXPECT_EQ(0x5A5A5A5A5A5A5A5Aull & ~mask, storage & ~mask) << "nothing beyond the field";
    }
    char ch = 'q';
    Parameter twoChars(PARAM_CHAR, &ch, "");
    // Refused outright instead of being cut to its first character, and the target keeps its old
    // value.
    EXPECT_FALSE(twoChars.SetFromString("ab"));
    EXPECT_EQ('q', ch);
    EXPECT_NE(std::string::npos, NewestTrace().find("CHAR parameter has more than one character!"));
    std::string label;
    twoChars.GetLabel(&label);
    EXPECT_EQ("CHAR", label) << "an empty label names the type";
}

TEST_F(DialogLayoutTest, StringsAndShortLinesAreReadAsFarAsTheyGo) {
    dir.Write("strings.dlg", "control text\n"
                             "\tID 4\n"
                             "\tPOSITION 0.25, 0.75\n"
                             "\tCURRENT_ENTRY no quotes, here\n"
                             "control end\n"
                             "control text\n"
                             "\tID 5\n"
                             "\tCURRENT_ENTRY \"\"\n"
                             "control end\n");
    // A string without quotes runs to the end of its line, commas included, while a pair of quotes
    // with nothing between gives an empty text.
    ASSERT_TRUE(dialog->LoadLayout("strings.dlg"));
    auto* four = dynamic_cast<AppCtrlText*>(dialog->FindControl(4));
    ASSERT_NE(nullptr, four);
    EXPECT_EQ("no quotes, here\n", four->GetText()) << "up to the end of the line, newline included";
    // Two values fill left and right, the first two in the file's order, and the other two stay at
    // 0.
    EXPECT_EQ(AppNormalizedRect(0.25, 0, 0.75, 0), four->GetRect()) << "top and bottom kept";
    EXPECT_EQ("", dynamic_cast<AppCtrlText*>(dialog->FindControl(5))->GetText());

    dir.Write("short.dlg", "control text\n\tPOSITION 0.25, 0.75\ncontrol end\n");
    auto other = Fresh();
    ASSERT_TRUE(other->LoadLayout("short.dlg"));
    // Too few values are only traced, with the file and the line of the key, and the load still
    // succeeds.
    EXPECT_NE(std::string::npos, NewestTrace().find("short.dlg(2): Missing parameters for a token."))
        << NewestTrace();
}

TEST_F(DialogLayoutTest, ALayoutThatCannotBeReadWholeLeavesNothingAndSaysWhere) {
    const struct {
        const char* what;
        const char* file;
        const char* trace;
    } cases[] = {
        {"a toolbar", "control button\nid 1\ncontrol end\ncontrol toolbar\nid 2\ncontrol end\n",
         "bad.dlg(4): no control of the kind \"toolbar\""},
        {"a thumb", "control button\nid 1\ncontrol end\ncontrol THUMB\ncontrol end\n", "bad.dlg(4): no control"},
        {"an unknown kind", "control button\nid 1\ncontrol end\n\ncontrol error\n", "bad.dlg(5): no control"},
        {"no kind", "control button\nid 1\ncontrol end\ncontrol\nid 2\ncontrol end\n",
         "bad.dlg(4): a control line without a kind"},
        {"no end", "control button\nid 1\ncontrol end\ncontrol frame\nid 2\n", "bad.dlg(5): the file ends inside"},
        {"crossed edges", "control button\nid 1\ncontrol end\ncontrol frame\nid 2\nposition 0.5, 0.2, 0, 1\ncontrol end\n",
         "bad.dlg(4): a POSITION whose edges cross"},
        {"no number", "control button\nid 1\ncontrol end\ncontrol frame\nposition nan, 1, 0, 1\ncontrol end\n",
         "bad.dlg(4): a POSITION value out of range"},
        {"no font style", "control button\nid 1\ncontrol end\ncontrol text\nid 2\nfont_style 12\ncontrol end\n",
         "bad.dlg(4): a FONT_STYLE that names no style"},
    };
    // Each file starts with a good button, so the failure comes when a control has already been
    // read and there is something to take back. Bad values are reported at the line that opens
    // their control, and a missing end at the last line of the file.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto d = Fresh();
        // Attached before the parse, to show that only the file's controls are removed and the
        // dialog's own stay.
        auto* own = new AppCtrlButton(d.get(), 40, AppNormalizedRect(0, 0, 0.1, 0.1), CTRL_BUTTON);
        ASSERT_TRUE(d->AttachControl(own));
        dir.Write("bad.dlg", c.file);
        DialogParser parser(d.get(), "bad.dlg");
        EXPECT_FALSE(parser.Parse());
        // A failed parse offers no next identifier; 0 stands for none.
        EXPECT_EQ(0u, parser.GetNextId());
        ASSERT_EQ(1u, d->GetChildrenCount()) << "what the file brought is taken out again";
        EXPECT_EQ(own, d->GetChild(0));
        EXPECT_EQ(nullptr, d->FindControl(1));
        EXPECT_NE(std::string::npos, NewestTrace().find(c.trace)) << NewestTrace();
    }
    EXPECT_FALSE(dialog->LoadLayout("missing.dlg"));
    EXPECT_NE(std::string::npos, NewestTrace().find("missing.dlg: cannot open"));
}

TEST_F(DialogLayoutTest, ARefusedIdentifierDropsOnlyItsControl) {
    dir.Write("ids.dlg", "control button\nid 5\ntag \"FIRST\"\ncontrol end\n"
                         "control button\nid 5\ntag \"SECOND\"\ncontrol end\n"
                         "control button\nid 70000\ncontrol end\n"
                         "control button\nid 2\ncontrol end\n");
    DialogParser parser(dialog.get(), "ids.dlg");
    // Of the four entries two survive. The second 5 is refused because the first holds it, and
    // 70000 because it does not fit in 16 bits.
    ASSERT_TRUE(parser.Parse());
    EXPECT_EQ(2u, dialog->GetChildrenCount());
    EXPECT_EQ("FIRST", dialog->FindControl(5)->GetTag());
    // One above the highest identifier accepted, not the last one read, which was 2. The refused
    // 70000 does not count.
    EXPECT_EQ(6u, parser.GetNextId());
    // 70000 & 0xFFFF is 4464, where a cut identifier would have landed. Lookups must not be cut
    // either: 65541 is 65536 + 5 and must not find control 5.
    EXPECT_EQ(nullptr, dialog->FindControl(70000 & 0xFFFF)) << "never folded onto its low 16 bits";
    EXPECT_EQ(nullptr, dialog->FindControl(70000));
    EXPECT_EQ(nullptr, dialog->FindControl(65541));
}

TEST_F(DialogLayoutTest, TheWriterWritesLongValuesWholeButSaysWhatWouldNotReadBack) {
    // More than twice what the reader takes at a time, so the line could not come back as one
    // value.
    const std::string longText(600, 'w');
    auto* text = new AppCtrlText(dialog.get(), 3, AppNormalizedRect(0, 0, 1, 0.1), longText.c_str(), CTRL_TEXT);
    ASSERT_TRUE(dialog->AttachControl(text));
    // The reader takes 254 characters of a line at a time.
    EXPECT_FALSE(dialog->SaveLayout("long.dlg"));
    EXPECT_NE(std::string::npos, NewestTrace().find("long.dlg: CURRENT_ENTRY of ID_CTRL_3 is too long a line"))
        << NewestTrace();
    // The false answer is a warning about reading back; the file is still written, with the text
    // uncut.
    EXPECT_NE(std::string::npos, dir.Read("long.dlg").find("\tCURRENT_ENTRY \"" + longText + "\"\n"));

    // A quote inside the text would end the string early when read, so the save is reported as
    // failed here too.
    text->SetText("say \"hello\"");
    EXPECT_FALSE(dialog->SaveLayout("quote.dlg"));
    EXPECT_NE(std::string::npos, NewestTrace().find("CURRENT_ENTRY of ID_CTRL_3 holds a double quote"))
        << NewestTrace();
    text->SetText("fine");
    EXPECT_TRUE(dialog->SaveLayout("fine.dlg"));
    EXPECT_FALSE(dialog->SaveLayout("no/such/folder/x.dlg"));
}

// The editor's layout and its header, saved where there is no room for them:
// each refuses and leaves the file it would have replaced as it was.
TEST_F(DialogLayoutTest, ALayoutOrHeaderSavedWithNoRoomKeepsItsOldFile) {
    // Both old contents differ from what the writer would produce, which uses capitals and would
    // define IDC_QUIT in the header. Finding them unchanged therefore proves that nothing was
    // replaced.
    const std::string layout = "control button\nid 9\ntag \"IDC_QUIT\"\ncontrol end\n";
    const std::string header = "#define KEPT 1\n";
    dir.Write("menu.dlg", layout);
    dir.Write("menu.h", header);
    DialogParser reader(dialog.get(), "menu.dlg");
    ASSERT_TRUE(reader.Parse());
    // Listed before the failing saves and compared after them, so that a half-written or temporary
    // file left in the folder would be noticed.
    const std::vector<std::string> files = plat::ListDirectory(dir.Path().string());
    struct Case {
        const char* file;
        const std::string& old;
        bool header;
    };
    // A new writer for each case, so the refused layout save cannot affect the header save that
    // follows.
    for (const Case& c : {Case{"menu.dlg", layout, false}, Case{"menu.h", header, true}}) {
        DialogParser writer(dialog.get(), "menu.dlg");
        const SaveAnswer answer = SaveInTrouble(
            SaveTrouble::NoRoom, dir.Path().string(), dir / c.file,
            [&] { return c.header ? writer.WriteHeader() : writer.Write(); }, c.old.size());
        EXPECT_EQ(SaveAnswer::Refused, answer) << c.file;
        EXPECT_EQ(c.old, dir.Read(c.file)) << c.file;
    }
    EXPECT_EQ(files, plat::ListDirectory(dir.Path().string()));
}

TEST_F(DialogLayoutTest, TheHeaderListsEveryTagWithItsIdentifierInChildOrder) {
    dir.Write("menu.dlg", "control button\nid 9\ntag \"IDC_QUIT\"\ncontrol end\ncontrol line\nid 3\ncontrol end\n");
    DialogParser reader(dialog.get(), "menu.dlg");
    ASSERT_TRUE(reader.Parse());
    DialogParser writer(dialog.get(), "menu.dlg");
    ASSERT_TRUE(writer.WriteHeader());
    // Identifier 9 comes before 3 because the order is that of the children, not of the numbers.
    // The line has no tag of its own and is listed under the generated one.
    EXPECT_EQ("#define IDC_QUIT 9\n#define ID_CTRL_3 3\n", dir.Read("menu.h"));
    // Only a dot in the last part of the path starts an extension. In "a.b/name" the dot belongs
    // to the folder, so ".h" is added and nothing is cut off.
    EXPECT_EQ("a/b.c/name.h", DialogParser::HeaderFileName("a/b.c/name.dlg"));
    EXPECT_EQ("a.b/name.h", DialogParser::HeaderFileName("a.b/name"));
}

} // namespace
