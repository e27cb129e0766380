// Running a program of the build as a user's shell would, where the plain runs of
// e2e_support.h cannot: sent a signal while it runs, or with a terminal (a
// pseudo-terminal) as its standard input, in the terminal's foreground process group or
// in a background one.
#pragma once
#include <fcntl.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "e2e_support.h"

namespace e2e {

struct Launch {
  std::string dir;                // the folder it runs in; its output files go there
  std::string program;            // the program's path
  std::vector<std::string> args;
  std::vector<std::string> env;   // NAME=VALUE, added to the test's environment
};

namespace spawn_detail {

inline std::string out_path(const Launch& l) { return l.dir + "/.spawn-out"; }
inline std::string err_path(const Launch& l) { return l.dir + "/.spawn-err"; }

// In a child: becomes the program, with `input` as its standard input and the signals
// a shell leaves at their defaults.
[[noreturn]] inline void exec_program(const Launch& l, int input) {
  if (::chdir(l.dir.c_str()) != 0) ::_exit(127);
  ::dup2(input, 0);
  const int out = ::open(out_path(l).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  const int err = ::open(err_path(l).c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  if (out < 0 || err < 0) ::_exit(127);
  ::dup2(out, 1);
  ::dup2(err, 2);
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGTTIN, SIGTTOU, SIGTSTP}) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  for (const std::string& e : l.env) ::putenv(const_cast<char*>(e.c_str()));
  std::vector<char*> argv{const_cast<char*>(l.program.c_str())};
  for (const std::string& a : l.args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  ::execv(l.program.c_str(), argv.data());
  ::_exit(127);
}

// Waits for the child's end (at most 60 s; then it is killed): its exit code, or -1
// after a signal.
inline int wait_exit(pid_t pid) {
  int status = 0;
  for (int i = 0; i < 6000; ++i) {
    if (::waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  ::kill(pid, SIGKILL);
  ::waitpid(pid, &status, 0);
  ADD_FAILURE() << "the program did not end";
  return -1;
}

inline RunResult collect(const Launch& l, int code) {
  RunResult r;
  r.code = code;
  r.out = read_file(out_path(l));
  r.err = read_file(err_path(l));
  ::unlink(out_path(l).c_str());
  ::unlink(err_path(l).c_str());
  return r;
}

}  // namespace spawn_detail

// Runs the program (standard input empty) and sends it `sig` once `ready()` holds
// (looked at every 10 ms, 20 s at most); then waits for its end.
inline RunResult run_signalled(const Launch& l, int sig, const std::function<bool()>& ready) {
  const int input = ::open("/dev/null", O_RDONLY);
  const pid_t pid = ::fork();
  if (pid == 0) spawn_detail::exec_program(l, input);
  ::close(input);
  bool was_ready = false;
  for (int i = 0; i < 2000 && !(was_ready = ready()); ++i)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  EXPECT_TRUE(was_ready) << "the program never got to the point of the signal";
  ::kill(pid, sig);
  return spawn_detail::collect(l, spawn_detail::wait_exit(pid));
}

// The code of a run on a terminal that the terminal stopped (SIGTTIN or SIGTTOU).
inline constexpr int STOPPED_BY_TERMINAL = 200;

struct TerminalRun {
  RunResult result;
  bool modes_kept = false;  // the terminal's modes afterwards are those it had before
};

// Runs the program in a session of its own whose controlling terminal, and standard
// input, is a new pseudo-terminal on which `typed` was already typed; in the terminal's
// foreground process group, or in a background one as "program &" from an
// interactive shell puts it. Its output goes to files, not to the terminal.
inline TerminalRun run_on_terminal(const Launch& l, const std::string& typed, bool background) {
  TerminalRun run;
  int master = -1, slave = -1;
  if (::openpty(&master, &slave, nullptr, nullptr, nullptr) != 0) {
    ADD_FAILURE() << "no pseudo-terminal";
    return run;
  }
  termios before{};
  ::tcgetattr(slave, &before);
  if (!typed.empty() && ::write(master, typed.data(), typed.size()) != static_cast<ssize_t>(typed.size()))
    ADD_FAILURE() << "typing failed";
  const pid_t leader = ::fork();
  if (leader == 0) {
    ::close(master);
    if (::setsid() < 0 || ::ioctl(slave, TIOCSCTTY, 0) != 0) ::_exit(126);
    if (!background) spawn_detail::exec_program(l, slave);
    const pid_t job = ::fork();
    if (job == 0) {
      ::setpgid(0, 0);
      spawn_detail::exec_program(l, slave);
    }
    ::setpgid(job, job);
    int status = 0;
    ::waitpid(job, &status, WUNTRACED);
    if (WIFSTOPPED(status)) {
      ::kill(job, SIGKILL);
      ::waitpid(job, &status, 0);
      ::_exit(STOPPED_BY_TERMINAL);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 201);
  }
  run.result = spawn_detail::collect(l, spawn_detail::wait_exit(leader));
  termios after{};
  ::tcgetattr(slave, &after);
  run.modes_kept = after.c_lflag == before.c_lflag && after.c_iflag == before.c_iflag &&
                   after.c_oflag == before.c_oflag && after.c_cc[VMIN] == before.c_cc[VMIN];
  ::close(slave);
  ::close(master);
  return run;
}

}  // namespace e2e
