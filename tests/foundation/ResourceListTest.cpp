/*
 * Checks a singly linked list of resources held by a head and a tail pointer: sorting, lookup,
 * removal and archiving. The fixture owns both pointers; Append() hands each new node to the list,
 * and the destructor takes nodes off the front until head is null. The removal functions are given
 * head but not tail, so a test that removes the last node has to mend tail before it appends
 * again.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "foundation/ResourceList.h"
#include "foundation/ResourceTypes.h"
#include "platform/archive/Archive.h"
#include "tests/fakes/AssertionCatcher.h"

namespace {

// A list built by appending nodes of (name, type); freed at the end.
class ResourceListTest : public ::testing::Test {
protected:
    ~ResourceListTest() override {
        // Ends only because each removal at position 0 moves head on to the next node.
        while (head)
            RemoveResourceNodeAt(head, 0);
    }
    ResourceNode* Append(const std::string& name, int type = 0) {
        auto* node = new ResourceNode;
        node->name = name;
        // Key and path follow from the name, so a test can work them out: "b" has the key "key-b"
        // and the path "dir/b".
        node->key = "key-" + name;
        node->path = "dir/" + name;
        node->type = type;
        AppendResourceNode(head, tail, node);
        return node;
    }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const ResourceNode* n = head; n; n = n->next)
            names.push_back(n->name);
        return names;
    }
    ResourceNode* head = nullptr;
    ResourceNode* tail = nullptr;
};

TEST_F(ResourceListTest, SortsIntoTypeBucketsThenByName) {
    Append("zeta.mod", MODEL_RES);
    Append("tex.bmp", TEXTURE_RES);
    Append("Alpha.mod", MODEL_RES);
    Append("boom.wav", AUDIO_RES);
    SortResourceNodes(head, tail);
    // Type decides first and the name only within a type: "tex.bmp" leads although "boom.wav"
    // sorts before it by name.
    EXPECT_EQ((std::vector<std::string>{"tex.bmp", "boom.wav", "Alpha.mod", "zeta.mod"}), Names());
    EXPECT_EQ("zeta.mod", tail->name);
    EXPECT_EQ(nullptr, tail->next);
}

TEST_F(ResourceListTest, EqualNamesKeepTheirOrder) {
    // These names differ in case only and count as equal, so the sort must keep them in the order
    // they were appended.
    ResourceNode* first = Append("same");
    ResourceNode* second = Append("SAME");
    Append("a");
    SortResourceNodes(head, tail);
    EXPECT_EQ((std::vector<std::string>{"a", "same", "SAME"}), Names());
    EXPECT_EQ(first, head->next);
    EXPECT_EQ(second, tail);
}

TEST_F(ResourceListTest, PositionsFindAndRemove) {
    Append("a");
    Append("b");
    Append("c");
    EXPECT_EQ("a", GetResourceNodeAt(head, 0)->name);
    // Lookup counts from 1, with 0 also giving the first node; a position past the end gives null.
    EXPECT_EQ("a", GetResourceNodeAt(head, 1)->name);
    EXPECT_EQ("b", GetResourceNodeAt(head, 2)->name);
    EXPECT_EQ(nullptr, GetResourceNodeAt(head, 4));
    // Name and path must both match, each without regard to case.
    EXPECT_TRUE(FindResourceNode(head, "B", "DIR/b"));
    EXPECT_FALSE(FindResourceNode(head, "b", "other/b"));
    EXPECT_TRUE(RemoveResourceNode(head, "KEY-B"));
    EXPECT_FALSE(RemoveResourceNode(head, "key-b"));
    // Removal counts from 0, unlike the lookup above: with "a" and "c" left, position 1 is "c".
    EXPECT_TRUE(RemoveResourceNodeAt(head, 1));
    EXPECT_FALSE(RemoveResourceNodeAt(head, 1));
    EXPECT_EQ((std::vector<std::string>{"a"}), Names());
    EXPECT_TRUE(RemoveResourceNodeAt(head, 0));
    EXPECT_EQ(nullptr, head);
    // tail still holds the address of a removed node, because the removals never saw it.
    tail = nullptr;
    EXPECT_FALSE(RemoveResourceNode(head, "key-a"));
    EXPECT_EQ(nullptr, AppendResourceNode(head, tail, nullptr));
}

TEST_F(ResourceListTest, InsertingNeedsANodeAndAList) {
    EXPECT_ASSERTION(InsertResourceNodeSorted(&head, &tail, nullptr), "node != NULL && head != NULL && tail != NULL");
    ResourceNode node;
    EXPECT_ASSERTION(InsertResourceNodeSorted(nullptr, &tail, &node), "node != NULL && head != NULL && tail != NULL");
}

TEST_F(ResourceListTest, NodesRoundTripThroughAnArchive) {
    ResourceNode node;
    node.name = "boom.wav";
    node.key = "boom";
    node.path = ""; // no file to ask for its name
    node.file_name = "Boom.wav";
    node.type = AUDIO_RES;
    node.value = 0xDEADBEEF;
    plat::Archive out("nodes");
    WriteResourceNode(out, node);
    plat::Archive in(out.Bytes(), "nodes");
    ResourceNode back;
    ReadResourceNode(in, back);
    EXPECT_EQ(node.name, back.name);
    EXPECT_EQ(node.key, back.key);
    EXPECT_EQ(node.file_name, back.file_name);
    EXPECT_EQ(node.type, back.type);
    EXPECT_EQ(node.value, back.value);
    // Reading has to use up exactly what was written; an extra or missing field would show here.
    EXPECT_TRUE(in.AtEnd());
}

} // namespace
