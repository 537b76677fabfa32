__declspec(dllimport) int rt(int);
__declspec(dllimport) int util(int);
int main(void) { return rt(util(1)); }
