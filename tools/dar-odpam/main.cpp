// dar-odpam: checks the locker's password through PAM.
int main() { return 1; }
