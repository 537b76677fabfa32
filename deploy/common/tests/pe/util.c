__declspec(dllimport) int rt(int);
__declspec(dllexport) int util(int x) { return rt(x) * 2; }
