#include "shell/pending_paging.h"

void UpdatePagerVisibleArea() {}

void AfterPageChange(int) {}
