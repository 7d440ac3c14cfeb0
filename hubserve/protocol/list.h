// Doubly linked lists whose nodes carry an id and an owned payload. The server keeps its
// registry in two of them; the client library keeps its server-search answers in one.
#pragma once

#include <cstdint>

struct ListNode {
    int32_t id;     // 1 for a head node, else the owner's id
    void *data;     // the payload, owned by the node (malloc'd)
    ListNode *prev; // null for the first node
    ListNode *next; // null for the last node
};

struct NodeList {
    ListNode *head; // the first node; for the registry, its static head node
    ListNode *tail; // the last node; equal to head when the list holds only its head
    uint32_t count; // nodes, head included
};

// Links a new node (id 0, no payload) at the tail. Returns it, or nullptr with the list
// unchanged when memory runs out.
ListNode *NodeAppend(NodeList *list);
// Takes the node out of the list and frees it with its payload.
void NodeUnlink(ListNode *node, NodeList *list);
