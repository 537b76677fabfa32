package cmp;
public class C1 implements I1 { public void a() {} }
