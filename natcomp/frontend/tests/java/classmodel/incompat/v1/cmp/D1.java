package cmp;
public class D1 implements J1 { public int f() { return 0; } }
