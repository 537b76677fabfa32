"""Compiling and running one generated program: ecj -1.4 against the
library of the tests, java as the oracle, and natcomp under one option set
through tools/run-native.sh; the comparison of the two runs.
"""

import os
import re
import shutil
import signal
import subprocess
import tempfile
import threading

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
RUN_NATIVE = os.path.join(ROOT, 'tools', 'run-native.sh')



def _ecj_jar():
    """The jar of ecj's batch compiler: the one Debian's ecj script runs."""
    script = shutil.which('ecj')
    if script:
        try:
            with open(script, errors='replace') as f:
                m = re.search(r'^JAVA_CLASSPATH=(\S+\.jar)', f.read(), re.M)
            if m and os.path.exists(m.group(1)):
                return m.group(1)
        except OSError:
            pass
    return '/usr/share/java/eclipse-jdt-core.jar'


ECJ_JAR = _ecj_jar()

# The option sets every program runs under ('' is the defaults).
OPTION_SETS = ['', 'NOOPTIMIZE+', 'SPACE+', 'GENSTACKALLOC+', 'PROCINLINE+', 'GENMULTIALLOC+',
               'PROCINLINE+GENSTACKALLOC+GENMULTIALLOC+']


# A set is written as in tests/native/option-sets.txt: options, then
# "@" and equations if any ("default" for no option): "NOOPTIMIZE+",
# "default@CPU=386;".  Internally the set without "default": "",
# "@CPU=386;".

def set_name(s):
    return 'default' + s if not s or s.startswith('@') else s


def set_of(name):
    return name[len('default'):] if name.startswith('default') else name


def split_set(s):
    """(options, equations) of a set."""
    options, _, equations = s.partition('@')
    return options, equations


# Java's own checks that an option set can switch off.  A generated
# program trips them on purpose (it catches the exceptions they throw):
# without them its run is no longer Java's, so under such a set only
# natcomp's own steps count (compile, assemble, link), never the run.
CHECKS_OFF = ('CHECKINDEX-', 'CHECKNULL-', 'CHECKTYPE-')


def build_only(s):
    """Whether programs under the set are built but not run: the set
    switches one of Java's checks off."""
    options = split_set(s)[0]
    return any(re.search(r'(^|[+-])' + re.escape(c), options) for c in CHECKS_OFF)


def matrix_sets():
    """Every option set of the native programs' matrix
    (tests/native/option-sets.txt), the sets above first."""
    out = list(OPTION_SETS)
    with open(os.path.join(ROOT, 'tests', 'native', 'option-sets.txt')) as f:
        for line in f:
            words = line.split()
            if words and not words[0].startswith('#') and set_of(words[0]) not in out:
                out.append(set_of(words[0]))
    return out


# The start of the oracle's answer for a program a class of which does
# not pass java's verifier.
INVALID = 'bytecode that does not verify: '


class Outcome:
    """What one run gave: its exit status and standard output, and for
    natcomp's pipeline the step that failed before the run, if any, and
    whether the program was built but not run."""

    def __init__(self, status, out, err='', step=None, built=False):
        self.status, self.out, self.err, self.step, self.built = status, out, err, step, built

    def __repr__(self):
        return 'Outcome(%r, %d lines, step=%r)' % (self.status, self.out.count('\n'), self.step)


def _run(cmd, cwd=None, timeout=None, env=None):
    """Runs cmd in a process group of its own: on a timeout the whole group
    ends (the script's natc, as, gcc or qemu-i386 with it), so that no
    process outlives the run."""
    with _running_lock:
        if _stopped:
            return 125, '', 'stopped'
        p = subprocess.Popen(cmd, cwd=cwd, env=env, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                             errors='replace', start_new_session=True)
        _running.add(p.pid)
    try:
        out, err = p.communicate(timeout=timeout)
        return p.returncode, out, err
    except subprocess.TimeoutExpired:
        _kill_group(p.pid)
        out, _ = p.communicate()
        return 124, out or '', 'timeout after %ss' % timeout
    finally:
        with _running_lock:
            _running.discard(p.pid)


# The process groups of the runs under way: ended with the driver, after
# which no run starts.
_running = set()
_running_lock = threading.Lock()
_stopped = False


def _kill_group(pid):
    try:
        os.killpg(pid, signal.SIGKILL)
    except ProcessLookupError:
        pass


def end_runs():
    """Ends every run under way and lets no other start (the driver is
    stopped)."""
    global _stopped
    with _running_lock:
        _stopped = True
        for pid in list(_running):
            _kill_group(pid)


class Harness:
    def __init__(self, build, java_timeout=30, native_timeout=30, plain_natc=None):
        self.build = os.path.abspath(build)
        # natc of the build tree, and the one that compiles under the sets
        # other than the defaults (a plain tree's beside a sanitized one:
        # several times faster).
        self.own_natc = os.path.join(self.build, 'bin', 'natc')
        self.plain_natc = os.path.abspath(plain_natc) if plain_natc else None
        self.lib = os.path.join(self.build, 'native', 'lib-classes')
        self.java_timeout = java_timeout
        self.native_timeout = native_timeout
        self.lock = threading.Lock()
        self.idle = []
        self.oracle_classes = None

    def missing(self):
        """The tools or build pieces that are missing, by name."""
        out = []
        for tool in ('ecj', 'java', 'javac', 'qemu-i386', 'as', 'gcc'):
            if shutil.which(tool) is None:
                out.append(tool)
        if not os.path.exists(ECJ_JAR):
            out.append(ECJ_JAR)
        for path in (self.own_natc, self.plain_natc or self.own_natc, self.lib,
                     os.path.join(self.build, 'native', 'runtime', 'libnatrt.a')):
            if not os.path.exists(path):
                out.append(path)
        return out

    def oracle(self, d, main):
        """Compiles d/main.java with ecj -1.4 into d/cls and runs it with
        java: (ecj's messages, None) when it does not compile, (INVALID and
        java's message, None) when a class ecj wrote does not verify, else
        (None, java's outcome)."""
        server = self._server()
        try:
            server.stdin.write('%s %s %d\n' % (os.path.abspath(d), main, self.java_timeout * 1000))
            server.stdin.flush()
            answer = server.stdout.readline().split()
        except OSError:
            answer = []
        if not answer or answer[0] not in ('DONE', 'COMPILE-ERROR', 'INVALID'):
            # The server ended (a program that ran too long ends it).
            server.kill()
            server.wait()
            if answer and answer[0] == 'TIMEOUT':
                return None, Outcome(124, _read(os.path.join(d, 'java.out')), 'timeout')
            return None, Outcome(-1, '', 'the oracle ended: %r' % answer)
        self._release(server)
        if answer[0] == 'COMPILE-ERROR':
            return _read(os.path.join(d, 'ecj.log')) or 'ecj failed', None
        if answer[0] == 'INVALID':
            # ecj's bytecode of a class does not verify (the oracle links
            # every class before the run): not a program to compare.
            return INVALID + _read(os.path.join(d, 'java.err')).strip(), None
        return None, Outcome(int(answer[1]), _read(os.path.join(d, 'java.out')), _read(os.path.join(d, 'java.err')))

    def _server(self):
        with self.lock:
            if self.idle:
                return self.idle.pop()
            if self.oracle_classes is None:
                self.oracle_classes = _build_oracle(self.build)
        return subprocess.Popen(['java', '-Xss8m', '-XX:+UseSerialGC', '-cp',
                                 self.oracle_classes + os.pathsep + ECJ_JAR, 'Oracle', self.lib],
                                stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)

    def _release(self, server):
        with self.lock:
            self.idle.append(server)

    def close(self):
        with self.lock:
            for s in self.idle:
                s.stdin.close()
                s.wait()
            self.idle = []

    def natc_of(self, optset):
        return self.plain_natc if optset and self.plain_natc else self.own_natc

    def natc(self, classes, optset, work):
        """Only the compile step of run-native.sh: natc over the library and
        the program's classes; None when it compiles, else the kind of its
        failure (natc_failure)."""
        os.makedirs(work, exist_ok=True)
        env = dict(os.environ)
        env['ASAN_OPTIONS'] = (env['ASAN_OPTIONS'] + ':' if env.get('ASAN_OPTIONS') else '') + 'intercept_tls_get_addr=0'
        natc = self.natc_of(optset)
        # The library is compiled once per set (run-native.sh): the
        # program's classes alone, against it.
        options, equations = split_set(optset)
        cmd = [natc, '--messages', '--options=GENASM+'] + (['--options=' + options] if options else []) + \
              (['--equations=' + equations] if equations else []) + \
              ['--no-jdk', '-cp', self.lib, os.path.abspath(classes)]
        st, out, err = _run(cmd, cwd=work, env=env, timeout=600)
        if st == 0:
            return None
        return natc_failure(st, out + err)

    def native(self, classes, main, optset, work=None):
        """natcomp's run of the program under the option set; under a set
        that switches Java's checks off (build_only) the steps up to the
        link only, status 0 and no output when they pass."""
        env = dict(os.environ)
        env['NATIVE_TIMEOUT'] = str(self.native_timeout)
        if build_only(optset):
            env['NATIVE_BUILD_ONLY'] = '1'
        cmd = [RUN_NATIVE, '-b', self.build]
        options, equations = split_set(optset)
        if options:
            cmd += ['-O', options]
        if equations:
            cmd += ['-E', equations]
        if self.natc_of(optset) != self.own_natc:
            cmd += ['-n', self.natc_of(optset)]
        if work:
            env['NATIVE_WORK'] = work
        cmd += [classes, main]
        st, out, err = _run(cmd, env=env, timeout=self.native_timeout * 4 + 600)
        step = None
        if st == 125:
            m = re.search(r"run-native: step '([a-z-]+)' failed: (.*)", err)
            if m:
                step = m.group(1)
                if step == 'compile':
                    s = re.search(r'natc \(status (\d+)\)', err)
                    step = natc_failure(int(s.group(1)) if s else -1, err)
        return Outcome(st, out, err, step, built=build_only(optset))


def natc_failure(status, log):
    """The kind of a failure of natc: an internal failure with the place
    of its check, a refusal (a message of the compiler), or a crash (the
    process ended on a fault or a signal) with the fault's number."""
    m = re.search(r'ASSERT\([^)]*\) at line (\d+) of ([\w.]+)', log)
    if m:
        return 'natc-internal %s:%s' % (m.group(2), m.group(1))
    if re.search(r'[Ii]nternal (crash|failure)', log):
        return 'natc-internal'
    m = re.search(r'Fault #(\d+)', log)
    if m:
        return 'natc-crash #%s' % m.group(1)
    if status == 1:
        return 'natc-refused'
    return 'natc-crash'


def _read(path):
    try:
        with open(path, errors='replace') as f:
            return f.read()
    except OSError:
        return ''


def _build_oracle(build):
    """Oracle.java compiled into the build tree (once; again when newer)."""
    out = os.path.join(build, 'randjava', 'oracle')
    src = os.path.join(HERE, 'Oracle.java')
    stamp = os.path.join(out, 'Oracle.class')
    if not os.path.exists(stamp) or os.path.getmtime(stamp) < os.path.getmtime(src):
        os.makedirs(out, exist_ok=True)
        st, o, e = _run(['javac', '-nowarn', '-cp', ECJ_JAR, '-d', out, src], timeout=300)
        if st != 0:
            raise RuntimeError('cannot compile the oracle: %s%s' % (o, e))
    return out


def difference(java, ours):
    """None when the runs agree; else the kind of their difference:
    a failing step of the pipeline, 'timeout', 'crash' (a signal, a fault
    of the emulator, or a memory fault the run time caught: its status 70),
    'status' (another exit status, with ours; 1 is an uncaught exception),
    or 'output'.  A run built but not run (build_only) differs only by a
    failing step."""
    if ours.step:
        return ours.step
    if ours.built:
        return None if ours.status == 0 else 'status %d' % ours.status
    if ours.status == 124 and java.status != 124:
        return 'timeout'
    if ours.status != java.status:
        if ours.status >= 128 or ours.status < 0 or 'qemu' in ours.err or \
                (ours.status == 70 and 'natrt: segmentation fault' in ours.err):
            return 'crash'
        return 'status %d' % ours.status
    if ours.out != java.out:
        return 'output'
    return None


def first_difference(a, b):
    """The first line where outputs a and b differ: (line number, a's, b's)."""
    la, lb = a.split('\n'), b.split('\n')
    for i in range(max(len(la), len(lb))):
        x = la[i] if i < len(la) else '<end>'
        y = lb[i] if i < len(lb) else '<end>'
        if x != y:
            return i + 1, x, y
    return None


def scratch(parent, prefix):
    os.makedirs(parent, exist_ok=True)
    return tempfile.mkdtemp(prefix=prefix, dir=parent)
