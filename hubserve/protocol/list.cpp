/*
 * Appends and unlinks nodes of a doubly linked list, keeping head, tail and count in step.
 */
#include "list.h"

#include <cstdlib>

ListNode *NodeAppend(NodeList *list) {
    // calloc leaves data and next null, so a fresh node can be unlinked before it has a payload.
    ListNode *node = static_cast<ListNode *>(std::calloc(1, sizeof(ListNode)));
    if (!node) return nullptr;
    node->prev = list->tail;
    if (list->tail)
        list->tail->next = node;
    else
        list->head = node;
    list->tail = node;
    list->count++;
    return node;
}

void NodeUnlink(ListNode *node, NodeList *list) {
    if (node->next) {
        node->next->prev = node->prev;
    } else {
        list->tail = node->prev;
        if (list->tail) list->tail->next = nullptr;
    }
    if (node->prev) {
        node->prev->next = node->next;
    } else {
        list->head = node->next;
        if (list->head) list->head->prev = nullptr;
    }
    list->count--;
    std::free(node->data);
    std::free(node);
}
