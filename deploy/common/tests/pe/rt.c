__declspec(dllexport) int rt(int x) { return x + 1; }
