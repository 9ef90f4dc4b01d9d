// The selections: the window manager's own file clipboard on CLIPBOARD,
// what its drags offer on XdndSelection, the server that answers requests
// for both, and the conversion that fetches another program's selection.
#pragma once
#include <X11/Xlib.h>

// "file://" lines of the cut or copied files (new[] text), or null.
extern char* gCutCopyUri;
// XdndActionMove after a cut, XdndActionCopy after a copy, None.
extern Atom gCutCopyAction;
// Files that another program put on CLIPBOARD (new[] text), fetched by the
// paste check, and their action.
extern char* gPasteData;
extern Atom gPasteAction;

// Takes the selection for owner (own) or gives it up; writes the sentinel
// property of CLIPBOARD and PRIMARY. False (logged) when the owner read back
// is not the one set.
bool grabSelection(Atom selection, Window owner, bool own);
// Answers a SelectionRequest for XdndSelection, PRIMARY or CLIPBOARD.
void SelectionRequestProc(XSelectionRequestEvent* ev);
// Another program took PRIMARY or CLIPBOARD: our offer is forgotten.
void HandleSelectionClear(XSelectionClearEvent* ev);
// Converts CLIPBOARD or XdndSelection to target on the requestor and waits
// up to seconds for the answer: a zero-terminated new[] text (length in
// bytes without the zero), or null (no owner, refused, wrong format, late).
char* ConvertSelectionAndWait(Atom selection, Atom target, Window requestor, Time time,
                              unsigned long* length, int format, int seconds);

// The paste check: fetches the files of CLIPBOARD's owner into gPasteData,
// or answers whether the own offer can be pasted.
bool CanPasteFiles();
// Offers the text as cut (move) or copied files on CLIPBOARD.
void OfferCutCopy(const char* uriText, Atom action);
// Forgets the own cut or copy.
void ClearCutCopy();
