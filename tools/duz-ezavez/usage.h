// The usage text of duz-ezavez.
#pragma once

// Writes the usage text to standard error in one write.
void WriteUsage();
