#pragma once
// Singly linked lists of resource names, sortable into per-type buckets and
// storable in an archive.
#include <cstdint>
#include <string>

namespace plat {
class Archive;
}

struct ResourceNode {
    ResourceNode* next = nullptr;
    std::string name;      // sort key, and first key of FindResourceNode
    std::string key;       // key of RemoveResourceNode
    std::string path;      // the resource's source file
    std::string file_name; // the name the opened source file reports, filled when stored
    int type = 0;
    uint32_t value = 0;
};

bool RemoveResourceNode(ResourceNode*& head, const std::string& key);
bool RemoveResourceNodeAt(ResourceNode*& head, int position);
ResourceNode* GetResourceNodeAt(ResourceNode* first, int position);
ResourceNode* AppendResourceNode(ResourceNode*& head, ResourceNode*& tail, ResourceNode* node);
bool FindResourceNode(const ResourceNode* first, const std::string& name, const std::string& path);
// Takes the list by address: a null head or tail address is a programming error.
bool InsertResourceNodeSorted(ResourceNode** head, ResourceNode** tail, ResourceNode* node);
ResourceNode* SortResourceNodes(ResourceNode*& head, ResourceNode*& tail);
void WriteResourceNode(plat::Archive& ar, ResourceNode& node);
void ReadResourceNode(plat::Archive& ar, ResourceNode& node);
