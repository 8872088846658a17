// Placeholder until the world tool lands.
int main() { return 2; }
