package cmp;
public class T1 extends S1 { }
