// The own doubly linked list of pointers. The platform library reads and
// fills List<char> in place, so the record layouts below are fixed.
#pragma once
#include <type_traits>

template <class T>
struct ListNode {
    T* item;
    ListNode* prev;
    ListNode* next;
};

template <class T>
class List {
public:
    ListNode<T>* head = nullptr;
    ListNode<T>* tail = nullptr;
    int count = 0;

    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List() { Clear(false, false); }

    ListNode<T>* InsertHead(T* item) {
        auto* n = new ListNode<T>{item, nullptr, head};
        if (head)
            head->prev = n;
        else
            tail = n;
        head = n;
        ++count;
        return n;
    }

    ListNode<T>* InsertTail(T* item) {
        auto* n = new ListNode<T>{item, tail, nullptr};
        if (tail)
            tail->next = n;
        else
            head = n;
        tail = n;
        ++count;
        return n;
    }

    // Unlinks a node of this list and frees it (not its element).
    void Unlink(ListNode<T>* n) {
        if (n->prev)
            n->prev->next = n->next;
        else
            head = n->next;
        if (n->next)
            n->next->prev = n->prev;
        else
            tail = n->prev;
        delete n;
        --count;
    }

    // Removes the first node holding the pointer; false when none does.
    bool Remove(T* item) {
        for (ListNode<T>* n = head; n; n = n->next) {
            if (n->item == item) {
                Unlink(n);
                return true;
            }
        }
        return false;
    }

    bool Contains(const T* item) const {
        for (ListNode<T>* n = head; n; n = n->next)
            if (n->item == item) return true;
        return false;
    }

    // Removes every node from the tail. With deleteItems the elements are
    // freed too; only lists of character arrays may free them as arrays
    // (objects made with plain new must never go through delete[]).
    void Clear(bool deleteItems, bool isArray) {
        while (tail) {
            ListNode<T>* n = tail;
            T* item = n->item;
            Unlink(n);
            if (deleteItems && item) DeleteItem(item, isArray);
        }
    }

private:
    static void DeleteItem(T* item, bool isArray) {
        if constexpr (std::is_same_v<T, char> || std::is_same_v<T, unsigned char>) {
            if (isArray) {
                delete[] item;
                return;
            }
        }
        delete item;
    }
};

template <class T>
class ListIterator {
public:
    List<T>* list;
    ListNode<T>* current = nullptr;

    explicit ListIterator(List<T>* l) : list(l) {}
    explicit ListIterator(List<T>& l) : list(&l) {}

    // Steps to the next node (the head on the first call) and yields its
    // element, null at the end.
    T* Next() {
        current = current ? current->next : list->head;
        return current ? current->item : nullptr;
    }
    // Steps backwards (the tail on the first call).
    T* Prev() {
        current = current ? current->prev : list->tail;
        return current ? current->item : nullptr;
    }
    T* Item() const { return current ? current->item : nullptr; }
    void Reset() { current = nullptr; }

    // Inserts in front of the current node; at the head when there is no
    // current node or the current node is the head. The cursor stays.
    void InsertBefore(T* item) {
        if (!current || !current->prev) {
            list->InsertHead(item);
            return;
        }
        auto* n = new ListNode<T>{item, current->prev, current};
        current->prev->next = n;
        current->prev = n;
        ++list->count;
    }
};
