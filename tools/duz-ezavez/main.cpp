// duz-ezavez: sends one named function to the running window manager.
int main() { return 1; }
