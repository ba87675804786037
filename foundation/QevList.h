#pragma once
// Doubly linked list whose nodes come from blocks of a fixed number of nodes;
// freed nodes are kept on a free chain, and all blocks are released when the
// list becomes empty. The thread queues and the frame-packet lists use it,
// each under its owner's lock.
#include <memory>
#include <vector>

#include "foundation/Assert.h"

template <class TYPE, class ARG_TYPE = const TYPE&>
class QevList {
public:
    struct Node {
        Node* pNext;
        Node* pPrev;
        TYPE data;
    };

    explicit QevList(int nBlockSize = 10) : m_nBlockSize(nBlockSize) { ASSERT(nBlockSize > 0); }
    QevList(const QevList&) = delete;
    QevList& operator=(const QevList&) = delete;
    ~QevList() { RemoveAll(); }

    int GetCount() const { return m_nCount; }
    bool IsEmpty() const { return m_nCount == 0; }

    Node* AddTail(ARG_TYPE newElement) {
        Node* node = NewNode();
        node->data = newElement;
        node->pPrev = m_pNodeTail;
        node->pNext = nullptr;
        if (m_pNodeTail != NULL) m_pNodeTail->pNext = node;
        else m_pNodeHead = node;
        m_pNodeTail = node;
        return node;
    }

    TYPE RemoveHead() {
        ASSERT(m_pNodeHead != NULL);
        Node* old = m_pNodeHead;
        TYPE value = old->data;
        m_pNodeHead = old->pNext;
        if (m_pNodeHead != NULL) m_pNodeHead->pPrev = nullptr;
        else m_pNodeTail = nullptr;
        FreeNode(old);
        return value;
    }

    void RemoveAll() {
        m_pNodeHead = m_pNodeTail = m_pNodeFree = nullptr;
        m_nCount = 0;
        m_blocks.clear();
    }

    void AssertValid() const {
        if (m_nCount == 0) {
            ASSERT(m_pNodeHead == NULL);
            ASSERT(m_pNodeTail == NULL);
        } else {
            ASSERT(m_pNodeHead != NULL);
            ASSERT(m_pNodeTail != NULL);
        }
    }

private:
    Node* NewNode() {
        if (m_pNodeFree == nullptr) {
            // A new block: its nodes go onto the free chain.
            m_blocks.push_back(std::make_unique<Node[]>(m_nBlockSize));
            Node* block = m_blocks.back().get();
            for (int i = m_nBlockSize - 1; i >= 0; --i) {
                block[i].pNext = m_pNodeFree;
                m_pNodeFree = &block[i];
            }
        }
        Node* node = m_pNodeFree;
        m_pNodeFree = node->pNext;
        ++m_nCount;
        return node;
    }

    void FreeNode(Node* node) {
        node->data = TYPE();
        node->pNext = m_pNodeFree;
        m_pNodeFree = node;
        if (--m_nCount == 0) RemoveAll();
    }

    Node* m_pNodeHead = nullptr;
    Node* m_pNodeTail = nullptr;
    int m_nCount = 0;
    Node* m_pNodeFree = nullptr;
    std::vector<std::unique_ptr<Node[]>> m_blocks;
    int m_nBlockSize;
};
