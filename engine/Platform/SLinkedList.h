#pragma once
// Doubly linked list of pointers (the instance lists of object classes). Nodes are memory-manager blocks.

#include <cstdint>
#include "Platform/MemoryManager.h"

template <typename T> struct SLinkedListNode {
    SLinkedListNode* next;
    SLinkedListNode* prev;
    T* item;
};

// What clearing does with the items besides freeing the nodes.
enum SLinkedListOwnership : int32_t {
    LIST_KEEP_ITEMS = 0,
    LIST_DELETE_ITEMS = 1, // through their virtual destructor
    LIST_FREE_ITEMS = 2,   // back to the memory manager
};

template <typename T> struct SLinkedList {
    SLinkedListNode<T>* head = nullptr;
    SLinkedListNode<T>* tail = nullptr;
    int32_t count = 0;

    // The node is the item's place in the list: handing it to Unlink removes the item at once.
    SLinkedListNode<T>* Append(T* item) {
        auto* node = static_cast<SLinkedListNode<T>*>(VEL_ALLOC(sizeof(SLinkedListNode<T>), true));
        node->item = item;
        node->prev = tail;
        (tail ? tail->next : head) = node;
        tail = node;
        ++count;
        return node;
    }

    // Unlinks and frees a node of this list.
    void Unlink(SLinkedListNode<T>* node) {
        (node->prev ? node->prev->next : head) = node->next;
        (node->next ? node->next->prev : tail) = node->prev;
        MemoryManager_Free(node);
        --count;
    }

    // Unlinks and frees the first node holding the item; false when there is none.
    bool Remove(const T* item) {
        for (SLinkedListNode<T>* node = head; node; node = node->next) {
            if (node->item != item) continue;
            Unlink(node);
            return true;
        }
        return false;
    }

    bool Contains(const T* item) const {
        for (SLinkedListNode<T>* node = head; node; node = node->next)
            if (node->item == item) return true;
        return false;
    }

    void Clear(SLinkedListOwnership ownership = LIST_KEEP_ITEMS) {
        SLinkedListNode<T>* node = head;
        head = tail = nullptr;
        count = 0;
        while (node) {
            SLinkedListNode<T>* next = node->next;
            if (ownership == LIST_DELETE_ITEMS)
                delete node->item;
            else if (ownership == LIST_FREE_ITEMS)
                MemoryManager_Free(node->item);
            MemoryManager_Free(node);
            node = next;
        }
    }
};
