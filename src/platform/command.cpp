/*
 * Runs a program as a child process with all three of its standard streams on pipes, feeding it
 * the input and collecting its output and error into strings. A single poll loop alternates
 * between writing and reading, so neither side blocks on a full pipe while the other waits.
 * SIGPIPE is ignored only while the pipes are in use, after which the old action is restored. The
 * child is reaped before the result is built.
 */
#include "platform/command.h"

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <tuple>

namespace tv::platform {
namespace {

void CloseFd(int& fd) {
    if (fd >= 0) ::close(fd);
    fd = -1;
}

}  // namespace

CommandResult RunCommand(const std::vector<std::string>& argv, std::string_view input) {
    CommandResult result;
    int in[2], out[2], err[2];
    // An empty argv or a failed pipe gives 127, as for a program that cannot start; each failure
    // closes the pipes already made.
    if (argv.empty() || ::pipe(in) != 0) return {127, {}, "no command"};
    if (::pipe(out) != 0) {
        ::close(in[0]), ::close(in[1]);
        return {127, {}, "pipe"};
    }
    if (::pipe(err) != 0) {
        ::close(in[0]), ::close(in[1]), ::close(out[0]), ::close(out[1]);
        return {127, {}, "pipe"};
    }
    const pid_t pid = ::fork();
    // In the child, the pipe ends become descriptors 0, 1 and 2, and the originals are closed. If
    // execvp returns, exit code 127 marks a program that could not start.
    if (pid == 0) {
        ::dup2(in[0], 0), ::dup2(out[1], 1), ::dup2(err[1], 2);
        for (int fd : {in[0], in[1], out[0], out[1], err[0], err[1]}) ::close(fd);
        std::vector<char*> args;
        for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]), ::close(out[1]), ::close(err[1]);
    if (pid < 0) {
        ::close(in[1]), ::close(out[0]), ::close(err[0]);
        return {127, {}, "fork"};
    }
    // A child that ends without reading its input must not end us with SIGPIPE.
    struct sigaction ignore {
    }, old{};
    ignore.sa_handler = SIG_IGN;
    ::sigaction(SIGPIPE, &ignore, &old);
    int fdIn = in[1], fdOut = out[0], fdErr = err[0];
    size_t written = 0;
    // The parent has closed the child's ends, so reads see end of file once the child exits. An
    // empty input closes stdin at once, so the child sees end of file.
    if (input.empty()) CloseFd(fdIn);
    while (fdIn >= 0 || fdOut >= 0 || fdErr >= 0) {
        pollfd fds[3] = {{fdIn, POLLOUT, 0}, {fdOut, POLLIN, 0}, {fdErr, POLLIN, 0}};
        if (::poll(fds, 3, -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        if (fdIn >= 0 && (fds[0].revents & (POLLOUT | POLLERR | POLLHUP))) {
            const ssize_t n = ::write(fdIn, input.data() + written, input.size() - written);
            if (n > 0) written += static_cast<size_t>(n);
            // A write error, such as a child that stopped reading, ends the input instead of
            // ending this process.
            if (n < 0 || written == input.size()) CloseFd(fdIn);
        }
        for (auto [fd, text, i] : {std::tuple{&fdOut, &result.out, 1}, {&fdErr, &result.err, 2}}) {
            if (*fd < 0 || !(fds[i].revents & (POLLIN | POLLERR | POLLHUP))) continue;
            char buf[4096];
            // End of file or a failed read closes that stream; the loop ends once all three are
            // closed.
            const ssize_t n = ::read(*fd, buf, sizeof buf);
            if (n > 0)
                text->append(buf, static_cast<size_t>(n));
            else if (n == 0 || errno != EINTR)
                CloseFd(*fd);
        }
    }
    CloseFd(fdIn), CloseFd(fdOut), CloseFd(fdErr);
    ::sigaction(SIGPIPE, &old, nullptr);
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A program ended by a signal gets 128 plus the signal's number: SIGKILL (9) gives 137.
    if (WIFEXITED(status))
        result.code = WEXITSTATUS(status);
    else if (WIFSIGNALED(status))
        result.code = 128 + WTERMSIG(status);
    return result;
}

}  // namespace tv::platform
