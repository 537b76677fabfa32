// Writes class files with the subroutine shapes that a Java 1.4 compiler
// leaves to chance: one subroutine called from several places, a branch
// inside a subroutine, two subroutines, a ret with a wide local index,
// jsr_w and goto_w, and handlers that begin with athrow.
//   java JsrGen OUTDIR
import java.io.File;
import java.io.FileOutputStream;
import java.io.IOException;

import org.objectweb.asm.ClassWriter;
import org.objectweb.asm.Label;
import org.objectweb.asm.MethodVisitor;
import org.objectweb.asm.Opcodes;

public class JsrGen implements Opcodes {
    // ASM's opcodes of the wide jumps, which it keeps when asked for.
    static final int GOTO_W = 200;
    static final int JSR_W = 201;

    public static void main(String[] args) throws IOException {
        ClassWriter cw = new ClassWriter(0);
        cw.visit(V1_2, ACC_PUBLIC | ACC_SUPER, "jsr/Subroutines", null, "java/lang/Object", null);
        twoCallers(cw);
        branchySubroutine(cw);
        twoSubroutines(cw);
        wideRet(cw);
        farJumps(cw);
        athrowHandlers(cw);
        cw.visitEnd();
        File dir = new File(args[0], "jsr");
        dir.mkdirs();
        try (FileOutputStream out = new FileOutputStream(new File(dir, "Subroutines.class"))) {
            out.write(cw.toByteArray());
        }
    }

    static MethodVisitor method(ClassWriter cw, String name, String desc) {
        MethodVisitor mv = cw.visitMethod(ACC_PUBLIC | ACC_STATIC, name, desc, null, null);
        mv.visitCode();
        return mv;
    }

    // if (x != 0) { jsr S; return x } jsr S; return 0;  S: x++; ret
    static void twoCallers(ClassWriter cw) {
        MethodVisitor mv = method(cw, "twoCallers", "(I)I");
        Label zero = new Label(), sub = new Label();
        mv.visitVarInsn(ILOAD, 0);
        mv.visitJumpInsn(IFEQ, zero);
        mv.visitJumpInsn(JSR, sub);
        mv.visitVarInsn(ILOAD, 0);
        mv.visitInsn(IRETURN);
        mv.visitLabel(zero);
        mv.visitJumpInsn(JSR, sub);
        mv.visitInsn(ICONST_0);
        mv.visitInsn(IRETURN);
        mv.visitLabel(sub);
        mv.visitVarInsn(ASTORE, 1);
        mv.visitIincInsn(0, 1);
        mv.visitVarInsn(RET, 1);
        mv.visitMaxs(1, 2);
        mv.visitEnd();
    }

    // Two paths through the subroutine meet at its ret.
    static void branchySubroutine(ClassWriter cw) {
        MethodVisitor mv = method(cw, "branchy", "(I)I");
        Label sub = new Label(), skip = new Label();
        mv.visitJumpInsn(JSR, sub);
        mv.visitJumpInsn(JSR, sub);
        mv.visitVarInsn(ILOAD, 0);
        mv.visitInsn(IRETURN);
        mv.visitLabel(sub);
        mv.visitVarInsn(ASTORE, 1);
        mv.visitVarInsn(ILOAD, 0);
        mv.visitJumpInsn(IFLE, skip);
        mv.visitIincInsn(0, -1);
        mv.visitLabel(skip);
        mv.visitVarInsn(RET, 1);
        mv.visitMaxs(1, 2);
        mv.visitEnd();
    }

    // jsr A; jsr B; jsr A; return  A: ret 1  B: ret 2
    static void twoSubroutines(ClassWriter cw) {
        MethodVisitor mv = method(cw, "twoSubroutines", "(I)I");
        Label a = new Label(), b = new Label();
        mv.visitJumpInsn(JSR, a);
        mv.visitJumpInsn(JSR, b);
        mv.visitJumpInsn(JSR, a);
        mv.visitVarInsn(ILOAD, 0);
        mv.visitInsn(IRETURN);
        mv.visitLabel(a);
        mv.visitVarInsn(ASTORE, 1);
        mv.visitIincInsn(0, 2);
        mv.visitVarInsn(RET, 1);
        mv.visitLabel(b);
        mv.visitVarInsn(ASTORE, 2);
        mv.visitIincInsn(0, 3);
        mv.visitVarInsn(RET, 2);
        mv.visitMaxs(1, 3);
        mv.visitEnd();
    }

    // The return address in local 300: wide astore and wide ret.
    static void wideRet(ClassWriter cw) {
        MethodVisitor mv = method(cw, "wideRet", "(I)I");
        Label sub = new Label();
        mv.visitJumpInsn(JSR, sub);
        mv.visitVarInsn(ILOAD, 0);
        mv.visitInsn(IRETURN);
        mv.visitLabel(sub);
        mv.visitVarInsn(ASTORE, 300);
        mv.visitIincInsn(0, 1);
        mv.visitVarInsn(RET, 300);
        mv.visitMaxs(1, 301);
        mv.visitEnd();
    }

    // jsr_w to a subroutine, goto_w over it.
    static void farJumps(ClassWriter cw) {
        MethodVisitor mv = method(cw, "farJumps", "(I)I");
        Label sub = new Label(), end = new Label();
        mv.visitJumpInsn(JSR_W, sub);
        mv.visitJumpInsn(GOTO_W, end);
        mv.visitLabel(sub);
        mv.visitVarInsn(ASTORE, 1);
        mv.visitIincInsn(0, 5);
        mv.visitVarInsn(RET, 1);
        mv.visitLabel(end);
        mv.visitVarInsn(ILOAD, 0);
        mv.visitInsn(IRETURN);
        mv.visitMaxs(1, 2);
        mv.visitEnd();
    }

    // Three ranges: two share a handler that only rethrows, the third has
    // another handler that only rethrows.
    static void athrowHandlers(ClassWriter cw) {
        MethodVisitor mv = method(cw, "athrowHandlers", "(I)I");
        Label s1 = new Label(), e1 = new Label(), s2 = new Label(), e2 = new Label();
        Label s3 = new Label(), e3 = new Label(), h1 = new Label(), h2 = new Label();
        mv.visitTryCatchBlock(s1, e1, h1, "java/lang/RuntimeException");
        mv.visitTryCatchBlock(s2, e2, h1, "java/lang/RuntimeException");
        mv.visitTryCatchBlock(s3, e3, h2, null);
        mv.visitLabel(s1);
        mv.visitIincInsn(0, 1);
        mv.visitLabel(e1);
        mv.visitLabel(s2);
        mv.visitIincInsn(0, 2);
        mv.visitLabel(e2);
        mv.visitLabel(s3);
        mv.visitIincInsn(0, 3);
        mv.visitLabel(e3);
        mv.visitVarInsn(ILOAD, 0);
        mv.visitInsn(IRETURN);
        mv.visitLabel(h1);
        mv.visitInsn(ATHROW);
        mv.visitLabel(h2);
        mv.visitInsn(ATHROW);
        mv.visitMaxs(1, 1);
        mv.visitEnd();
    }
}
