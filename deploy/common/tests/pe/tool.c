__declspec(dllimport) int rt(int);
int main(void) { return rt(2); }
