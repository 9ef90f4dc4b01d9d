/*
 * Reorders the focus history and picks the window to focus next, leaving the focus change to the
 * caller. The rotations leave their target at the head, while PickFocusSuccessor does not alter
 * the order.
 */
#include "wm/focus_history.h"

namespace {

// Moves the window to the head of the history unless, after its node was
// removed, another node still holds it.
void MoveToHead(List<Lumo>& history, ListNode<Lumo>* node) {
    // Read first, because the node is not used again after Unlink.
    Lumo* l = node->item;
    history.Unlink(node);
    if (!history.Contains(l)) history.InsertHead(l);
}

}  // namespace

Lumo* RotateFocusHistory(List<Lumo>& history, bool forward) {
    if (forward) {
        ListNode<Lumo>* head = history.head;
        if (!head) return nullptr;
        Lumo* l = head->item;
        history.Unlink(head);
        // A node without a window is dropped. A single window goes out and comes back, and is its
        // own target.
        if (l && !history.Contains(l)) history.InsertTail(l);
        return history.head ? history.head->item : nullptr;
    }
    ListNode<Lumo>* tail = history.tail;
    if (!tail) return nullptr;
    Lumo* l = tail->item;
    MoveToHead(history, tail);
    return l;
}

Lumo* RotateFocusHistoryIn(List<Lumo>& history, bool forward, bool focusQualifies,
                           const std::function<bool(Lumo*)>& qualifies) {
    if (!forward) {
        for (ListNode<Lumo>* n = history.tail; n; n = n->prev) {
            if (!n->item || !qualifies(n->item)) continue;
            Lumo* l = n->item;
            MoveToHead(history, n);
            return l;
        }
        return nullptr;
    }
    // With A focused and X not qualifying, A, X, B becomes X, B, A; the loop picks B and leaves B,
    // X, A. Without this step it would find A again.
    if (focusQualifies && history.head) {
        Lumo* l = history.head->item;
        history.Unlink(history.head);
        if (l && !history.Contains(l)) history.InsertTail(l);
    }
    for (ListNode<Lumo>* n = history.head; n; n = n->next) {
        if (!n->item || !qualifies(n->item)) continue;
        Lumo* l = n->item;
        MoveToHead(history, n);
        // The loop must end here, as n has left the list.
        return l;
    }
    return nullptr;
}

Lumo* PickFocusSuccessor(List<Lumo>& history, Lumo* leaving,
                         const std::function<bool(Lumo*)>& samePage,
                         const std::function<bool(Lumo*)>& sticky) {
    ListNode<Lumo>* head = history.head;
    // A leaving window still at the head yields no successor, so callers move it back first.
    if (!head || !head->item || head->item == leaving) return nullptr;
    if (samePage(head->item)) return head->item;
    for (ListNode<Lumo>* n = head->next; n; n = n->next)
        if (n->item && n->item != leaving && (sticky(n->item) || samePage(n->item))) return n->item;
    return nullptr;
}
