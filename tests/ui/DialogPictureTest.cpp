// A dialog with one control of each kind that draws, and the layout editor
// with its palette and the controls it places, on the software device at
// 640x480 with the sample game's fonts and control pictures, compared with
// the pictures kept in golden/. To take new ones after an intended change:
//   MERIDANE_UPDATE_GOLDENS=1 build/ui_tests --gtest_filter='DialogPictureTest.*'
// and look at build/golden-out/dialog_controls.png and layout_editor.png
// before committing them.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <utility>

#include "app/FontManager.h"
#include "render/projectors/Projector2DDX.h"
#include "render/projectors/Projector3DDX.h"
#include "tests/fakes/SampleGameRenderer.h"
#include "tests/platform/RasterImage.h"
#include "tests/render/ProjectorFixture.h"
#include "tools/sampledata/SampleData.h"
#include "ui/core/AppNormalizedRect.h"
#include "ui/dialogs/AppCtrlButtons.h"
#include "ui/dialogs/AppCtrlEdit.h"
#include "ui/dialogs/AppCtrlList.h"
#include "ui/dialogs/AppCtrlStatic.h"
#include "ui/dialogs/AppDlgConfigWeapons.h"
#include "ui/dialogs/AppDlgMainMenu.h"
#include "ui/core/AppEvent.h"
#include "ui/core/AppManager.h"
#include "foundation/ThreadLibrary.h"
#include "ui/layers/AppViewLayoutEditorLayer.h"
#include "ui/layers/AppViewVideoModeLayer.h"
#include "ui/views/AppTextViews.h"
#include "render/draw/M3DLinesDX.h"
#include "render/scene/M3DRenderState.h"

namespace {

class PictureDialog : public AppViewDialog {
public:
    PictureDialog() : AppViewDialog(APPVIEW_MAIN_MENU, AppNormalizedRect(0, 0, 1, 1)) {
        auto* frame = new AppCtrlFrame(this, 1, AppNormalizedRect(0.02, 0.02, 0.98, 0.98), CTRL_FRAME);
        frame->solid = 0;
        frame->cornerSize = 0.03f;
        frame->colour = ColorRGBA(0, 84, 236, 255);
        AttachControl(frame);
        auto* title = new AppCtrlText(this, 2, AppNormalizedRect(0.05, 0.05, 0.95, 0.13), "Pilot's log", CTRL_TEXT);
        title->justifyX = title->justifyY = 1;
        title->fontSize = 0.05;
        title->SetFrame(true, 0.2f, ColorRGBA(40, 40, 90, 255));
        AttachControl(title);
        const char* captions[] = {"Launch", "Hangar", "A caption much wider than its button"};
        for (int i = 0; i < 3; ++i) {
            auto* b = new AppCtrlTextButton(this, uint32_t(10 + i),
                                            AppNormalizedRect(0.05, 0.18 + i * 0.1, 0.35, 0.25 + i * 0.1),
                                            captions[i], CTRL_TEXT_BUTTON);
            b->frameSolid = i == 1;
            b->frameColour = i == 1 ? ColorRGBA(60, 90, 20, 255) : ColorRGBA(128, 255, 0, 255);
            AttachControl(b);
        }
        auto* edit = new AppCtrlEdit(this, 20, AppNormalizedRect(0.05, 0.5, 0.35, 0.56), 40, CTRL_EDIT);
        edit->SetText("Callsign: Kestrel Seven");
        AttachControl(edit);
        auto* list = new AppCtrlList(this, 30, AppNormalizedRect(0.45, 0.18, 0.93, 0.6), CTRL_LIST);
        list->fontSize = 0.04;
        for (const char* line : {"Orrin Vale", "Quessa Marr", "Tavi Holt", "Dren Ashcombe", "Ilse Varga",
                                 "Corvin Tate", "Mara Quill", "Jonah Strel", "Pell Irwin", "Sable Roe",
                                 "Wen Castor"})
            list->AddString(line);
        AttachControl(list);
        auto* line = new AppCtrlLine(this, 40, AppNormalizedRect(0.05, 0.65, 0.95, 0.75));
        line->lineType = 15;
        AttachControl(line);
        auto* note = new AppCtrlText(this, 50, AppNormalizedRect(0.05, 0.8, 0.95, 0.95),
                                     "Right-justified at the bottom", CTRL_TEXT);
        note->justifyX = note->justifyY = 2;
        note->SetFrame(false, 0, ColorRGBA(255, 255, 255, 255));
        AttachControl(note);
        SetFocusControl(edit);
        dynamic_cast<AppCtrlList*>(FindControl(30))->SetCurSel(2);
    }
};

class DialogPictureTest : public ProjectorFixture {
protected:
    void SetUp() override {
        ProjectorFixture::SetUp();
        StartRenderer(false);
        AppNormalizedRect::InitRectStack(640, 480, 0, 0, 100);
    }
    void TearDown() override {
        AppNormalizedRect::ReleaseRectStack();
        services.fonts = nullptr;
        renderer.reset();
        ProjectorFixture::TearDown();
    }
    // In a window with the first font style, or full screen (only there the
    // projector has display modes) with every style the game has.
    void StartRenderer(bool fullScreen) {
        services.fonts = nullptr;
        renderer.reset();
        renderer = std::make_unique<SampleGameRenderer>(
            window.get(), fullScreen, [fullScreen](sampledata::ResourcePack& pack, const std::filesystem::path& game) {
                if (fullScreen)
                    sampledata::WriteFonts(pack, game / "fonts");
                else
                    for (int pitch : sampledata::SampleFontPitches())
                        sampledata::WriteFont(pack, game / "fonts", "Tavrin" + std::to_string(pitch),
                                              "DejaVuSans.ttf", pitch);
                sampledata::WriteControlPictures(pack);
            });
        FontManager& fonts = renderer->LoadFonts();
        ASSERT_TRUE(fonts.Problems().empty()) << fonts.Problems()[0];
        services.fonts = [&fonts](int style, int pitch) { return fonts.GetFontInfo(style, pitch); };
    }

    std::unique_ptr<SampleGameRenderer> renderer;
};

TEST_F(DialogPictureTest, EveryDrawingControlOnABlackDialog) {
    Projector2DDX& projector2D = *renderer->projector2D;
    projector2D.GetBackSurface()->ColorFill(nullptr, 0);
    renderer->projector3D->SetViewport(0, 0, 640, 480);
    PictureDialog dialog;
    dialog.Render(); // the list makes its scroller on the first draw
    dialog.Render();
    ExpectMatchesKeptPicture(ReadSurface(projector2D.GetBackSurface()), "ui/golden", "dialog_controls");
}

// A label's colour says how strongly it covers what lies under it: the
// cockpit's faint title (alpha 50) lets a grey ground show through its
// glyphs, an opaque label covers it. The red channel's highest value over
// each label tells them apart.
TEST_F(DialogPictureTest, AFaintLabelLetsTheGroundShowThroughAndAnOpaqueOneCoversIt) {
    Projector2DDX& projector2D = *renderer->projector2D;
    renderer->projector3D->SetViewport(0, 0, 640, 480);
    ASSERT_TRUE(renderer->projector3D->BeginScene());
    {
        M3DRenderState plain(RS_NO_TEXTURES);
        M3DLinesDX::FillRect(0, 0, 640, 480, 128, 128, 128, 255);
    }
    AppStringView faint("Tech Alpha", 0.01, 0.1, 0, ColorRGBA(236, 0, 46, 50), 0.05);
    AppStringView solid("Tech Alpha", 0.01, 0.5, 0, ColorRGBA(236, 0, 46, 255), 0.05);
    faint.Render();
    solid.Render();
    ASSERT_TRUE(renderer->projector3D->EndScene());
    const RgbImage picture = ReadSurface(projector2D.GetBackSurface());
    const uint32_t ground = picture.At(600, 400);
    auto reddest = [&](int top) {
        int most = 0, coloured = 0;
        for (int y = top; y < top + 30; ++y)
            for (int x = 0; x < 320; ++x) {
                const uint32_t p = picture.At(x, y);
                most = std::max(most, int(p >> 16 & 0xFF));
                coloured += p != ground;
            }
        return std::pair{most, coloured};
    };
    const auto [faintRed, faintPixels] = reddest(48);
    const auto [solidRed, solidPixels] = reddest(240);
    EXPECT_GT(solidPixels, 100) << "the opaque label is drawn";
    EXPECT_GT(solidRed, 220) << "and covers the ground";
    EXPECT_GT(faintPixels, 100) << "the faint label is drawn";
    EXPECT_LT(faintRed, 160) << "a fifth of its red over the grey";
    EXPECT_GT(faintRed, int(ground >> 16));
}

// An application manager for a layer that shows the mouse cursor through
// it; it keeps the screen's rectangles itself while it lives.
struct ManagerOfTheTest {
    struct Rectangles {
        Rectangles() {
            if (TheThreadLibrary().GetThreadID(THREAD_APP) == 0)
                TheThreadLibrary().RegisterAppThread();
            AppNormalizedRect::ReleaseRectStack();
        }
        ~Rectangles() { AppNormalizedRect::InitRectStack(640, 480, 0, 0, 100); }
    } rectangles;
    AppManager manager{nullptr};
};

// The palette's nine buttons and the bitmap button and scroller it places
// show the sample pictures, and the editor writes no label over a cell that
// has its picture.
TEST_F(DialogPictureTest, TheLayoutEditorShowsThePalettesPicturesAndThoseOfTheControlsItPlaces) {
    ManagerOfTheTest manager;
    Projector2DDX& projector2D = *renderer->projector2D;
    projector2D.GetBackSurface()->ColorFill(nullptr, 0);
    renderer->projector3D->SetViewport(0, 0, 640, 480);
    AppViewLayoutEditorLayer editor;
    if (!editor.GetPalette())
        editor.TogglePalette();
    AppCtrlToolbar* palette = editor.GetPalette();
    ASSERT_NE(nullptr, palette);
    ASSERT_EQ(9u, palette->GetChildrenCount());
    for (uint32_t i = 0; i < palette->GetChildrenCount(); ++i) {
        auto* button = dynamic_cast<AppCtrlBitmapButton*>(palette->GetChild(i));
        ASSERT_NE(nullptr, button);
        EXPECT_TRUE(button->HasPictures()) << button->GetImageUp() << " and " << button->GetImageDown();
    }
    auto* placed = dynamic_cast<AppCtrlBitmapButton*>(editor.CreateFromPalette(0));
    ASSERT_NE(nullptr, placed);
    EXPECT_TRUE(placed->HasPictures());
    auto* scroller = dynamic_cast<AppCtrlScroller*>(editor.CreateFromPalette(1));
    ASSERT_NE(nullptr, scroller);
    ASSERT_EQ(3u, scroller->GetChildrenCount());
    for (uint32_t i = 0; i < scroller->GetChildrenCount(); ++i)
        EXPECT_TRUE(dynamic_cast<AppCtrlBitmapButton*>(scroller->GetChild(i))->HasPictures()) << "part " << i;
    scroller->SetRect(AppNormalizedRect(0.6, 0.3, 0.65, 0.8));
    editor.Render();
    ExpectMatchesKeptPicture(ReadSurface(projector2D.GetBackSurface()), "ui/golden", "layout_editor");
}

// The Controls page draws an arrow in the margin right of its list towards
// the rows it hides: down beside the first page's last row, up beside the
// last page's first row.
TEST_F(DialogPictureTest, TheControlsPageDrawsAnArrowTowardsItsHiddenRows) {
    for (const char* file : {"config.dlg", "Default.config"})
        std::filesystem::copy_file(std::filesystem::path(MERIDANE_SOURCE_DIR) / "gamedata" / file,
                                   std::filesystem::current_path() / file);
    ManagerOfTheTest manager;
    Projector2DDX& projector2D = *renderer->projector2D;
    renderer->projector3D->SetViewport(0, 0, 640, 480);
    AppDlgConfigWeapons dialog;
    // The arrows' pixels (the column headers' colour) in the margin beside
    // the first row and beside the last.
    auto arrows = [&]() {
        projector2D.GetBackSurface()->ColorFill(nullptr, 0);
        dialog.Render();
        const RgbImage picture = ReadSurface(projector2D.GetBackSurface());
        std::pair<int, int> lit{0, 0};
        for (int y = 0; y < 480; ++y)
            for (int x = int(0.962 * 640); x < 640; ++x)
                if (picture.At(x, y) == 0xA0B4DCu)
                    (y < 240 ? lit.first : lit.second) += 1;
        return lit;
    };
    const auto [upFirst, downFirst] = arrows();
    EXPECT_EQ(0, upFirst) << "nothing above the first page";
    EXPECT_GT(downFirst, 40) << "an arrow towards the rows below";
    AppEvent next;
    next.kind = APPEVENT_KIND_GENERIC_INPUT;
    next.type = GIE_NEXT;
    next.data.bytes[0] = 1;
    for (int page = 0; page < 5; ++page)
        dialog.OnInputEvent(&next);
    ASSERT_FALSE(dialog.HasRowsBelow());
    const auto [upLast, downLast] = arrows();
    EXPECT_GT(upLast, 40) << "an arrow towards the rows above";
    EXPECT_EQ(0, downLast) << "nothing below the last page";
}

// The game's files a front-end picture reads, into the working directory.
void CopyGameFiles(std::initializer_list<const char*> names) {
    for (const char* name : names)
        std::filesystem::copy_file(std::filesystem::path(MERIDANE_SOURCE_DIR) / "gamedata" / name,
                                   std::filesystem::current_path() / name);
}

// Pixels of the caption colour within the control's rectangle, give or take
// the glyphs' smoothing.
int PixelsOfColour(const RgbImage& picture, const AppNormalizedRect& r, const ColorRGBA& colour) {
    int n = 0;
    for (int y = int(r.top * 480); y < int(r.bottom * 480); ++y)
        for (int x = int(r.left * 640); x < int(r.right * 640); ++x) {
            const uint32_t p = picture.At(x, y);
            n += std::abs(int(p >> 16 & 0xFF) - colour.r) <= 8 && std::abs(int(p >> 8 & 0xFF) - colour.g) <= 8 &&
                 std::abs(int(p & 0xFF) - colour.b) <= 8;
        }
    return n;
}

// On the last credits page, where Enter ends the program, the button that
// has the focus is drawn in the main menu's focus colour and the other is
// not; Tab moves the focus, and the colour goes with it.
TEST_F(DialogPictureTest, TheCreditsFocusedButtonIsDrawnInTheMenusFocusColour) {
    CopyGameFiles({"MainMenu.dlg", "Credits3.dlg"});
    ManagerOfTheTest manager;
    Projector2DDX& projector2D = *renderer->projector2D;
    renderer->projector3D->SetViewport(0, 0, 640, 480);
    ColorRGBA focusColour;
    {
        AppDlgMainMenu menu;
        auto* play = dynamic_cast<AppCtrlTextButton*>(menu.FindControl(AppDlgMainMenu::BUTTON_PLAY));
        ASSERT_NE(nullptr, play);
        ASSERT_EQ(play, menu.GetFocusControl());
        focusColour = play->colourHighlighted;
    }
    AppDlgCredits3 page;
    const AppNormalizedRect back = page.FindControl(AppDlgCredits3::BUTTON_BACK)->GetRect();
    const AppNormalizedRect quit = page.FindControl(AppDlgCredits3::BUTTON_QUIT)->GetRect();
    auto focusPixels = [&]() {
        projector2D.GetBackSurface()->ColorFill(nullptr, 0);
        page.Render();
        const RgbImage picture = ReadSurface(projector2D.GetBackSurface());
        return std::pair{PixelsOfColour(picture, back, focusColour), PixelsOfColour(picture, quit, focusColour)};
    };
    const auto [backAtFirst, quitAtFirst] = focusPixels();
    EXPECT_EQ(0, backAtFirst);
    EXPECT_GT(quitAtFirst, 20) << "Quit, which Enter presses, in the focus colour";
    AppEvent tab;
    tab.kind = APPEVENT_KIND_GENERIC_INPUT;
    tab.type = GIE_TAB;
    tab.data.bytes[0] = 1;
    page.HandleEvent(&tab);
    const auto [backAfterTab, quitAfterTab] = focusPixels();
    EXPECT_GT(backAfterTab, 20) << "Back now";
    EXPECT_EQ(0, quitAfterTab);
}

// Layers in place of the game: opaque, in the colour that the next one made
// is given (space dark, or a ground that shows what a box lets through).
ColorRGBA standInGround(0, 0, 0, 255);
struct StandInGame : AppViewLayer {
    StandInGame() : AppViewLayer(APPVIEW_COMBAT, "StandIn", "none.cfg", AppNormalizedRect(0, 0, 1, 1), standInGround) {}
    void HandleEvent(AppEvent*) override {}
};

// The video-mode list over the main menu stands on the same dark as over
// the game's space, so the menu's title does not show between its rows;
// over the game the box still lets the game show through.
TEST_F(DialogPictureTest, TheVideoModeListCoversTheMenuAsItCoversTheDarkOfSpace) {
    CopyGameFiles({"MainMenu.dlg", "system.cfg", "basic.cfg", "layout.cfg"});
    settings->SetApplicationMode(APPLICATIONMODE_FULL);
    settings->SetResolution(640, 480, 32);
    StartRenderer(true);
    if (HasFatalFailure())
        return;
    // The game's own maker and the stand-in's ground come back however the test ends.
    struct StandInForTheGame {
        AppRootView::LayerMaker previous =
            AppRootView::SetLayerMaker(APPVIEW_COMBAT, []() -> AppViewLayer* { return new StandInGame; });
        ~StandInForTheGame() {
            AppRootView::SetLayerMaker(APPVIEW_COMBAT, previous);
            standInGround = ColorRGBA(0, 0, 0, 255);
        }
    } standIn;
    ManagerOfTheTest manager;
    AppRootView& root = *manager.manager.GetRootView();
    Projector2DDX& projector2D = *renderer->projector2D;
    auto picture = [&]() {
        root.ApplyRequests();
        projector2D.GetBackSurface()->ColorFill(nullptr, 0);
        root.Render(0);
        return ReadSurface(projector2D.GetBackSurface());
    };
    // The box's inside, clear of its rounded corners.
    const int left = 640 / 4 + 4, right = 640 * 3 / 4 - 4, top = int(0.03 * 480) + 4, bottom = int(0.95 * 480) - 4;
    auto differing = [&](const RgbImage& a, const RgbImage& b) {
        int n = 0;
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) n += a.At(x, y) != b.At(x, y);
        return n;
    };
    const RgbImage blank = picture();
    ASSERT_EQ(APPVIEW_MAIN_MENU, root.GetTopLayer()->GetLayerEnum());
    root.RequestPush(APPVIEW_VIDEO_MODES);
    const RgbImage overMenu = picture();
    auto* list = dynamic_cast<AppViewVideoModeLayer*>(root.GetTopLayer());
    ASSERT_NE(nullptr, list);
    ASSERT_GT(list->GetCount(), 0);

    root.RequestPop(APPVIEW_VIDEO_MODES);
    root.RequestPop(APPVIEW_MAIN_MENU);
    root.RequestPush(APPVIEW_COMBAT);
    picture();
    root.RequestPush(APPVIEW_VIDEO_MODES);
    const RgbImage overSpace = picture();
    standInGround = ColorRGBA(128, 128, 128, 255);
    root.RequestPop(APPVIEW_COMBAT);
    root.RequestPop(APPVIEW_VIDEO_MODES);
    picture();
    root.RequestPush(APPVIEW_COMBAT);
    picture();
    root.RequestPush(APPVIEW_VIDEO_MODES);
    const RgbImage overGrey = picture();

    ASSERT_EQ(APPVIEW_VIDEO_MODES, root.GetTopLayer()->GetLayerEnum());
    ASSERT_TRUE(root.IsLayerPresent(APPVIEW_COMBAT));
    // The menu's title and buttons lie under the box.
    int menuPixels = 0;
    for (int y = top; y < bottom; ++y)
        for (int x = left; x < right; ++x) menuPixels += blank.At(x, y) != 0;
    EXPECT_GT(menuPixels, 1000) << "the menu draws under the box";
    EXPECT_EQ(0, differing(overMenu, overSpace)) << "the menu shows through the box";
    EXPECT_GT(differing(overGrey, overSpace), (right - left) * (bottom - top) / 2) << "the game shows through the box";
}

} // namespace
