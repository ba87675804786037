/*
 * Pins the byte format of Archive and checks that it reads back what it writes. Two small
 * ArchiveObject types, a node with two links and a leaf with a string, supply the object records;
 * WriteObject and ReadObject reach their fields through Serialize, which recurses for the links.
 * Expected bytes are spelled out by hand, so a change that alters writer and reader alike still
 * fails. The later tests feed damaged data and look for fragments of the ArchiveError text.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "platform/archive/Archive.h"

using plat::Archive;
using plat::ArchiveClass;
using plat::ArchiveError;
using plat::ArchiveObject;

namespace {

// A node that refers to two others: enough for shared references and nulls.
struct TestNode : ArchiveObject {
    static const ArchiveClass Class;
    int32_t value = 0;
    TestNode* left = nullptr;
    TestNode* right = nullptr;
    const ArchiveClass& GetArchiveClass() const override { return Class; }
    // One method serves both directions, so the two branches must handle the fields in the same
    // order: nothing in the data names a field. Writing a link recurses into the child's own
    // Serialize before the next link is written.
    void Serialize(Archive& ar) override {
        if (ar.IsStoring()) {
            ar << value;
            ar.WriteObject(left);
            ar.WriteObject(right);
        } else {
            ar >> value;
            left = ar.ReadObjectAs<TestNode>();
            right = ar.ReadObjectAs<TestNode>();
        }
    }
};
// The name, the schema and a factory. The first two go into the data: after the FF FF marker come
// 01 00 for the schema, 08 00 for the name's length, then the eight letters.
const ArchiveClass TestNode::Class("TestNode", 1, [] { return static_cast<ArchiveObject*>(new TestNode); });

struct TestLeaf : ArchiveObject {
    static const ArchiveClass Class;
    std::string text;
    const ArchiveClass& GetArchiveClass() const override { return Class; }
    void Serialize(Archive& ar) override {
        if (ar.IsStoring())
            ar << text;
        else
            ar >> text;
    }
};
// Schema 2, unlike TestNode's 1, so handmade leaf records must begin FF FF 02 00.
const ArchiveClass TestLeaf::Class("TestLeaf", 2, [] { return static_cast<ArchiveObject*>(new TestLeaf); });

std::vector<uint8_t> Bytes(std::initializer_list<int> values) {
    std::vector<uint8_t> bytes;
    for (int v : values)
        bytes.push_back(uint8_t(v));
    return bytes;
}

// Takes its vector by value, so the caller's bytes stay as they were. The characters go in bare; a
// length in front of them has to be in the bytes already.
std::vector<uint8_t> Append(std::vector<uint8_t> a, const std::string& s) {
    a.insert(a.end(), s.begin(), s.end());
    return a;
}

// The archive error's text, or "" when none was thrown.
template <class F>
std::string ErrorOf(F f) {
    // Other exception types pass through and fail the test. Since the empty text contains no
    // expected fragment, a call that wrongly succeeds fails the callers' find checks too.
    try {
        f();
    } catch (const ArchiveError& e) {
        return e.what();
    }
    return "";
}

TEST(Archive, IntegersAreLittleEndian) {
    Archive ar("ints");
    ar << uint8_t(0x12) << uint16_t(0x3456) << uint32_t(0x789ABCDE) << int32_t(-2) << 1.5f;
    ar.WriteF64(-0.25);
    // The floating-point values are IEEE bits, low byte first: 1.5f is 0x3FC00000, hence 00 00 C0
    // 3F, and -0.25 is 0xBFD0000000000000. No type tags or padding come between, so the 23 bytes
    // must be read back in the order and widths they were written.
    EXPECT_EQ(Bytes({0x12, 0x56, 0x34, 0xDE, 0xBC, 0x9A, 0x78, 0xFE, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0xC0, 0x3F,
                     0, 0, 0, 0, 0, 0, 0xD0, 0xBF}),
              ar.Bytes());
    Archive in(ar.Bytes(), "ints");
    uint8_t a;
    uint16_t b;
    uint32_t c;
    int32_t d;
    float e;
    in >> a >> b >> c >> d >> e;
    EXPECT_EQ(0x12, a);
    EXPECT_EQ(0x3456, b);
    EXPECT_EQ(0x789ABCDEu, c);
    EXPECT_EQ(-2, d);
    EXPECT_EQ(1.5f, e);
    EXPECT_EQ(-0.25, in.ReadF64());
    EXPECT_TRUE(in.AtEnd());
}

TEST(Archive, StringLengthPrefixes) {
    struct Case {
        size_t length;
        std::vector<uint8_t> prefix;
    };
    // Lengths up to 254 take one byte. FF announces 16 bits, as 300 = 0x012C gives FF 2C 01, and
    // FF FF FF announces 32 bits, as 70000 = 0x11170 gives 70 11 01 00. 0xFFFE already needs the
    // long form, because FF FE FF is what marks a wide-character string.
    const Case cases[] = {
        {0, Bytes({0x00})},
        {254, Bytes({0xFE})},
        {255, Bytes({0xFF, 0xFF, 0x00})},
        {300, Bytes({0xFF, 0x2C, 0x01})},
        {0xFFFD, Bytes({0xFF, 0xFD, 0xFF})},
        {0xFFFE, Bytes({0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00})},
        {70000, Bytes({0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00})},
    };
    for (const Case& c : cases) {
        const std::string text(c.length, 'k');
        Archive ar("strings");
        ar << text;
        // Must stop the test on failure: the next check takes a range of prefix.size() bytes and
        // would run past a shorter output.
        ASSERT_EQ(c.prefix.size() + c.length, ar.Bytes().size()) << c.length;
        EXPECT_EQ(c.prefix, std::vector<uint8_t>(ar.Bytes().begin(), ar.Bytes().begin() + c.prefix.size()))
            << c.length;
        Archive in(ar.Bytes(), "strings");
        EXPECT_EQ(text, in.ReadString()) << c.length;
        EXPECT_TRUE(in.AtEnd());
    }
}

TEST(Archive, CountsUseSixteenBitsBelowTheEscape) {
    Archive ar("counts");
    ar.WriteCount(5);
    ar.WriteCount(0xFFFE);
    ar.WriteCount(0x12345);
    // Here 0xFFFE still fits in 16 bits, unlike a string's length; only FF FF is the escape,
    // followed by 32 bits, so 0x12345 becomes FF FF 45 23 01 00.
    EXPECT_EQ(Bytes({5, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0x45, 0x23, 0x01, 0x00}), ar.Bytes());
    Archive in(ar.Bytes(), "counts");
    EXPECT_EQ(5u, in.ReadCount());
    EXPECT_EQ(0xFFFEu, in.ReadCount());
    EXPECT_EQ(0x12345u, in.ReadCount());
}

TEST(Archive, ObjectRecordsNumberClassesAndObjectsTogether) {
    // root(node) -> left leaf? no: nodes only, with a shared child and a null.
    TestNode shared;
    shared.value = 7;
    TestNode root;
    root.value = 1;
    root.left = &shared;
    root.right = &shared;
    Archive ar("objects");
    ar.WriteObject(&root);
    // New class (number 1), root (2), root's value, shared as a new object of
    // class 1 (3), its two nulls, then the back-reference to object 3.
    std::vector<uint8_t> expected = Append(Bytes({0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00}), "TestNode");
    // 0x8001 is class number 1 with bit 15 set, which means a new object of that class follows. A
    // null is a 16-bit zero, and 0x0003 without the bit names the object already written.
    for (int b : {1, 0, 0, 0, 0x01, 0x80, 7, 0, 0, 0, 0, 0, 0, 0, 0x03, 0x00})
        expected.push_back(uint8_t(b));
    EXPECT_EQ(expected, ar.Bytes());

    Archive in(ar.Bytes(), "objects");
    TestNode* loaded = in.ReadObjectAs<TestNode>();
    ASSERT_NE(nullptr, loaded);
    EXPECT_EQ(1, loaded->value);
    ASSERT_NE(nullptr, loaded->left);
    EXPECT_EQ(loaded->left, loaded->right);
    EXPECT_EQ(7, loaded->left->value);
    EXPECT_EQ(nullptr, loaded->left->left);
    // Nodes do not free their children, and left and right are one object here, so it is deleted
    // once, and before the root that leads to it.
    delete loaded->left;
    delete loaded;
}

TEST(Archive, BigReferencesUseTheLongForm) {
    // 0x7FFF and a 32-bit number with bit 31 set: a new object of class 1;
    // without it: an object already read.
    std::vector<uint8_t> bytes = Append(Bytes({0xFF, 0xFF, 0x02, 0x00, 0x08, 0x00}), "TestLeaf");
    // Class 1, then "a" as object 2; 0x7FFF with 0x80000001 makes "b" object 3; 0x7FFF with
    // 0x00000003 refers back to it. Small numbers are thus accepted in the long form as well.
    for (int b : {1, int('a'), 0xFF, 0x7F, 0x01, 0x00, 0x00, 0x80, 1, int('b'), 0xFF, 0x7F, 0x03, 0x00, 0x00, 0x00})
        bytes.push_back(uint8_t(b));
    Archive in(bytes, "big");
    auto* a = in.ReadObjectAs<TestLeaf>();
    auto* b = in.ReadObjectAs<TestLeaf>();
    auto* again = in.ReadObjectAs<TestLeaf>();
    EXPECT_EQ("a", a->text);
    EXPECT_EQ("b", b->text);
    EXPECT_EQ(b, again);
    delete a;
    delete b;
}

TEST(Archive, StoringIntoAStreamFlushesThroughItsBuffer) {
    std::ostringstream out;
    {
        // The inner scope ends the archive's life before the last check, which needs the bytes
        // still held in its buffer to have reached the stream. Before that, at least 4096 of the
        // 12000 bytes must already be there.
        Archive ar("stream", &out);
        for (int i = 0; i < 3000; ++i)
            ar << int32_t(i);
        EXPECT_GE(out.str().size(), 4096u);
    }
    EXPECT_EQ(12000u, out.str().size());
}

TEST(Archive, BadInputIsAClearError) {
    const std::vector<uint8_t> nodeClass = Append(Bytes({0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00}), "TestNode");
    enum Item { Integer, String, Object };
    struct Case {
        const char* what;
        Item item;
        std::vector<uint8_t> bytes;
        const char* error;
    };
    // The lengths claim more than is present: 10 with two characters, and 0x7FFFFFF0 with none.
    // The last two refer to numbers that nothing has been given yet, once as an object (0x0005)
    // and once as a class (0x8001).
    const Case cases[] = {
        {"short integer", Integer, Bytes({1, 2}), "unexpected end of data"},
        {"string beyond the data", String, Bytes({10, 'a', 'b'}), "unexpected end of data"},
        {"32-bit length beyond the data", String, Bytes({0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F}), "unexpected end"},
        {"wide string", String, Bytes({0xFF, 0xFE, 0xFF, 1, 'a', 0}), "wide-character string"},
        {"unknown class", Object, Append(Bytes({0xFF, 0xFF, 1, 0, 4, 0}), "Nope"), "unknown class \"Nope\""},
        {"wrong schema", Object, Append(Bytes({0xFF, 0xFF, 9, 0, 8, 0}), "TestNode"), "has schema 9, expected 1"},
        {"long class name", Object, Append(Bytes({0xFF, 0xFF, 1, 0, 64, 0}), std::string(64, 'x')), "class name of 64"},
        {"unread object", Object, Bytes({0x05, 0x00}), "reference to number 5"},
        {"unread class", Object, Bytes({0x01, 0x80}), "reference to number 1"},
    };
    for (const Case& c : cases) {
        Archive in(c.bytes, "bad.arc");
        std::string error = ErrorOf([&] {
            if (c.item == Integer)
                in.ReadU32();
            else if (c.item == String)
                in.ReadString();
            else
                delete in.ReadObject();
        });
        EXPECT_NE(std::string::npos, error.find("bad.arc: ")) << c.what << ": " << error;
        EXPECT_NE(std::string::npos, error.find(c.error)) << c.what << ": " << error;
    }
    // A class number used as an object, and an object number used as a class.
    std::vector<uint8_t> classAsObject = nodeClass;
    // After the root's value, its left link is 0x0001. That number belongs to the class TestNode,
    // so it cannot be followed as an object.
    for (int b : {0, 0, 0, 0, 0x01, 0x00, 0, 0})
        classAsObject.push_back(uint8_t(b));
    Archive in(classAsObject, "bad.arc");
    EXPECT_NE(std::string::npos, ErrorOf([&] { delete in.ReadObject(); }).find("is a class, not an object"));
    std::vector<uint8_t> objectAsClass = nodeClass;
    // 0x8002 asks for a new object of class 2, but 2 is the root itself. The root therefore has
    // its number before its links are read, which is also what lets a child refer back to its
    // parent.
    for (int b : {0, 0, 0, 0, 0x02, 0x80, 0, 0})
        objectAsClass.push_back(uint8_t(b));
    Archive in2(objectAsClass, "bad.arc");
    EXPECT_NE(std::string::npos, ErrorOf([&] { delete in2.ReadObject(); }).find("is an object, not a class"));
}

TEST(Archive, DeepNestingIsRefusedBeforeTheStackRunsOut) {
    // Each node's left child is a new node of class 1: 0x8001 and a value.
    std::vector<uint8_t> bytes = Append(Bytes({0xFF, 0xFF, 0x01, 0x00, 0x08, 0x00}), "TestNode");
    // 5000 levels of six bytes each. The data stops in the middle of the innermost node, so the
    // check on the message matters: an end-of-data error would mean that the depth limit never
    // acted.
    for (int i = 0; i < 5000; ++i)
        for (int b : {0, 0, 0, 0, 0x01, 0x80})
            bytes.push_back(uint8_t(b));
    Archive in(bytes, "deep.arc");
    EXPECT_NE(std::string::npos, ErrorOf([&] { delete in.ReadObject(); }).find("nested deeper than"));
}

TEST(Archive, ItemCountsAreCheckedAgainstTheDataLeft) {
    Archive in(Bytes({1, 2, 3, 4}), "count.arc");
    // Two items of two bytes use exactly the four bytes left; three would need six.
    EXPECT_NO_THROW(in.RequireItems(2, 2, "pairs"));
    EXPECT_NE(std::string::npos, ErrorOf([&] { in.RequireItems(3, 2, "pairs"); }).find("count of pairs (3)"));
}

} // namespace
