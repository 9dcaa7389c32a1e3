// Starts and exits: what any C++ program pays before it does anything.
int main() {
  return 0;
}
