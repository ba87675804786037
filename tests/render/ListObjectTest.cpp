// List objects, colours and the material's stream form.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "foundation/FpStream.h"
#include "render/model/M3DMaterial.h"
#include "render/scene/M3DListObject.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

// The tests build chains and sub-lists of heap objects, check their links, and count destructor
// runs in this shared counter to show that deleting an owner frees what hangs on it once. The
// counter is never reset on its own, so a test sets it to zero before the part it measures. The
// last test writes a colour and a material to a temporary file, then checks the bytes and the
// values read back.
int destroyed = 0;
struct Counted : M3DListObject {
    ~Counted() override { ++destroyed; }
};
struct CountedDouble : M3DDoubleListObject {
    ~CountedDouble() override { ++destroyed; }
};

std::string TempFile(const char* name) {
    return (std::filesystem::temp_directory_path() / (std::string("meridane-list-") + name)).string();
}

TEST(ListObjectTest, AppendLinksWholeChainsBehindTheLast) {
    M3DListObject head;
    EXPECT_EQ(&head, head.GetLast());
    auto* a = new M3DListObject;
    auto* b = new M3DListObject;
    auto* c = new M3DListObject;
    a->Append(b);
    a->Append(c);
    // Appending one object brings along what is already linked behind it, so c becomes the last of
    // head's chain. The chain then belongs to head, which is why its members come from new while
    // head may live on the stack.
    head.Append(a);
    EXPECT_EQ(a, head.GetNext());
    EXPECT_EQ(c, head.GetLast());
    EXPECT_ASSERTION(head.Append(nullptr), "o");
    EXPECT_ASSERTION(head.AddToFront(nullptr), "o");
}

TEST(ListObjectTest, SubListsAndWholeStructuresAreFreedOnce) {
    destroyed = 0;
    {
        auto* head = new Counted;
        auto* second = new Counted;
        head->Append(second);
        // The casts give both pointers the type that the initializer list needs.
        for (M3DListObject* o : {static_cast<M3DListObject*>(head), static_cast<M3DListObject*>(second)}) {
            o->AddToFront(new Counted);
            o->AddToFront(new Counted);
        }
        auto* third = new Counted;
        // Added after the sub-lists exist: the chain goes on behind second, and children do not
        // count as part of it.
        head->Append(third);
        third->AddToFront(new Counted);
        third->AddToFront(new Counted);
        delete head;
    }
    // Three objects in the chain with two children each: 3 + 3 * 2 = 9.
    EXPECT_EQ(9, destroyed);
}

TEST(ListObjectTest, FrontPushesReverseAndEndAppendsKeepOrder) {
    M3DListObject owner;
    M3DListObject *a = new M3DListObject, *b = new M3DListObject, *c = new M3DListObject;
    owner.AddToFront(a);
    owner.AddToFront(b);
    owner.AddToFront(c);
    EXPECT_EQ(c, owner.GetFirstChild());
    EXPECT_EQ(b, c->GetNext());
    EXPECT_EQ(a, b->GetNext());
    // An end append on an empty sub-list is reachable from the owner, and freed with it.
    destroyed = 0;
    {
        Counted other;
        auto* first = new Counted;
        auto* second = new Counted;
        other.AddToEnd(first);
        other.AddToEnd(second);
        EXPECT_EQ(first, other.GetFirstChild());
        EXPECT_EQ(second, first->GetNext());
    }
    // The owner itself and its two children, freed as the block ends.
    EXPECT_EQ(3, destroyed);
}

TEST(ListObjectTest, UnlinkingTheHeadOfADoubleChainHandsOnItsEnd) {
    auto* a = new M3DDoubleListObject;
    auto* b = new M3DDoubleListObject;
    auto* c = new M3DDoubleListObject;
    a->Append(b);
    a->Append(c);
    EXPECT_EQ(c, a->GetLast());
    EXPECT_EQ(b, c->GetPrevious());
    // Taking a out first also protects the rest: deleting an object frees those linked behind it,
    // and b and c are still needed.
    a->Unlink();
    EXPECT_EQ(nullptr, b->GetPrevious());
    EXPECT_EQ(c, b->GetLast());
    EXPECT_EQ(a, a->GetLast());
    delete a;
    destroyed = 0;
    auto* head = new CountedDouble;
    head->Append(new CountedDouble);
    delete b; // b heads b, c
    delete head;
    // Only head and its follower are counted. b and c are plain objects, so deleting them leaves
    // the counter alone.
    EXPECT_EQ(2, destroyed);
}

TEST(ListObjectTest, ColoursAndMaterialsStreamAsRawFields) {
    const std::string path = TempFile("colour");
    {
        // The inner block closes the stream, so everything is in the file before it is read.
        ofpstream os(path.c_str());
        os << ColorRGBA(244, 157, 0, 255);
        M3DMaterial m;
        m.SetFlags(3);
        m.SetDiffuse({1, 0.5f, 0.25f, 1});
        m.SetAmbient({0.1f, 0.2f, 0.3f, 0.4f});
        m.SetSpecular({0, 0, 1, 0});
        m.SetEmissive({0.5f, 0, 0, 1});
        m.SetPower(12.5f);
        os << m;
    }
    // Read without the stream operators, so the size and the byte order are checked independently
    // of the code that reads them back.
    std::ifstream raw(path, std::ios::binary);
    std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(raw)), std::istreambuf_iterator<char>());
    ASSERT_EQ(4u + M3DMaterial::STREAM_SIZE, bytes.size());
    EXPECT_EQ((std::vector<unsigned char>{0xF4, 0x9D, 0x00, 0xFF}), std::vector<unsigned char>(bytes.begin(), bytes.begin() + 4));
    ifpstream is(path.c_str());
    ColorRGBA c;
    M3DMaterial m;
    is >> c >> m;
    ASSERT_TRUE(is.good());
    EXPECT_EQ(ColorRGBA(244, 157, 0, 255), c);
    EXPECT_EQ(3, m.GetFlags());
    // Exact comparison works even for 0.1f, because the float's own bits are stored and not a
    // decimal text.
    EXPECT_EQ(ColorValue(0.1f, 0.2f, 0.3f, 0.4f), m.GetAmbient());
    EXPECT_EQ(ColorValue(0.5f, 0, 0, 1), m.GetEmissive());
    EXPECT_EQ(12.5f, m.GetPower());
    std::filesystem::remove(path);
}

} // namespace
