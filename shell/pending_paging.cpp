/*
 * Ignores the page number: a page change has no effects here.
 */
#include "shell/pending_paging.h"

void AfterPageChange(int) {}
