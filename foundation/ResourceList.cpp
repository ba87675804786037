/*
 * Edits, searches, sorts and archives singly linked lists of resource nodes that the caller holds
 * by a head pointer and, for adding and sorting, a tail pointer. No state is kept here, so head
 * and tail must be passed as a matching pair. Text comparisons use lower-cased copies and so
 * ignore case. Removal deletes the node, which must therefore have come from new.
 */
#include "foundation/ResourceList.h"

#include <cstddef>
#include <filesystem>
#include <fstream>

#include "foundation/Assert.h"
#include "foundation/ResourceTypes.h"
#include "foundation/Trace.h"
#include "platform/archive/Archive.h"

namespace {

std::string Lower(std::string s) {
    for (char& c : s)
        c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

// Walks the links rather than the nodes, so unlinking the head needs no special case. Only the
// first match is removed; a caller that also keeps a tail pointer must update it when the last
// node goes.
bool RemoveResourceNode(ResourceNode*& head, const std::string& key) {
    const std::string lowerKey = Lower(key);
    for (ResourceNode** link = &head; *link; link = &(*link)->next) {
        if (Lower((*link)->key) == lowerKey) {
            ResourceNode* node = *link;
            *link = node->next;
            delete node;
            return true;
        }
    }
    return false;
}

// Positions count from 0 here but from 1 in GetResourceNodeAt: in a list A, B, C, position 1
// removes B here and names A there.
bool RemoveResourceNodeAt(ResourceNode*& head, int position) {
    if (position < 0)
        return false;
    ResourceNode** link = &head;
    for (int i = 0; *link && i < position; ++i)
        link = &(*link)->next;
    if (!*link)
        return false;
    ResourceNode* node = *link;
    *link = node->next;
    delete node;
    return true;
}

ResourceNode* GetResourceNodeAt(ResourceNode* first, int position) {
    // Positions 0 and 1 both name the first node; p > 1 names index p - 1.
    ResourceNode* node = first;
    for (int i = 1; node && i < position; ++i)
        node = node->next;
    return node;
}

ResourceNode* AppendResourceNode(ResourceNode*& head, ResourceNode*& tail, ResourceNode* node) {
    if (!node)
        return tail;
    // A node taken from another list would otherwise bring its old followers along.
    node->next = nullptr;
    if (tail)
        tail->next = node;
    else
        head = node;
    tail = node;
    return head;
}

bool FindResourceNode(const ResourceNode* first, const std::string& name, const std::string& path) {
    const std::string lowerName = Lower(name);
    const std::string lowerPath = Lower(path);
    for (const ResourceNode* node = first; node; node = node->next)
        if (Lower(node->name) == lowerName && Lower(node->path) == lowerPath)
            return true;
    return false;
}

bool InsertResourceNodeSorted(ResourceNode** head, ResourceNode** tail, ResourceNode* node) {
    ASSERT(node != NULL && head != NULL && tail != NULL);
    node->next = nullptr;
    if (!*head) {
        *head = *tail = node;
        return true;
    }
    // Ascending by lower-case name; equal names keep their order of insertion.
    const std::string name = Lower(node->name);
    // Stops at the first greater name, so the list must already be sorted: "B" goes between "a"
    // and "C". Reaching the end means that no name is greater, and the node becomes the new tail.
    for (ResourceNode** link = head; *link; link = &(*link)->next) {
        if (name < Lower((*link)->name)) {
            node->next = *link;
            *link = node;
            return true;
        }
    }
    (*tail)->next = node;
    *tail = node;
    return true;
}

// Orders by type number, then by name: "b" of type 3, "z" of type 1 and "A" of type 3 come out as
// z, A, b. Lists of fewer than two nodes return early with tail untouched.
ResourceNode* SortResourceNodes(ResourceNode*& head, ResourceNode*& tail) {
    if (!head || !head->next)
        return head;
    ResourceNode* bucketHead[RESOURCE_TYPE_COUNT] = {};
    ResourceNode* bucketTail[RESOURCE_TYPE_COUNT] = {};
    for (ResourceNode* node = head; node;) {
        // The insertion overwrites node->next, so the successor has to be saved first.
        ResourceNode* next = node->next;
        // A type outside the table sorts with the unknown ones.
        int bucket = node->type >= 0 && node->type < RESOURCE_TYPE_COUNT ? node->type : UNKNOWN_RES;
        InsertResourceNodeSorted(&bucketHead[bucket], &bucketTail[bucket], node);
        node = next;
    }
    head = tail = nullptr;
    for (int t = 0; t < RESOURCE_TYPE_COUNT; ++t) {
        if (!bucketHead[t])
            continue;
        if (tail)
            tail->next = bucketHead[t];
        else
            head = bucketHead[t];
        tail = bucketTail[t];
    }
    return head;
}

// The field order must match ReadResourceNode. When the path is empty or the file can't be opened,
// the file_name already in the node is stored.
void WriteResourceNode(plat::Archive& ar, ResourceNode& node) {
    ar << node.name << node.key << node.path;
    if (!node.path.empty()) {
        if (std::ifstream(node.path, std::ios::binary))
            node.file_name = std::filesystem::path(node.path).filename().string();
        else
            Trace(TRACE_ALWAYS, "Unable to open file: %.70s", node.path.c_str());
    }
    ar << node.file_name << int32_t(node.type) << node.value;
}

void ReadResourceNode(plat::Archive& ar, ResourceNode& node) {
    int32_t type = 0;
    ar >> node.name >> node.key >> node.path >> node.file_name >> type >> node.value;
    node.type = type;
}
