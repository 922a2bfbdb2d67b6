// Worker processes overlap the jobs' syncs, which is where a batch of small
// songs spends its time: each replaced file is still synced and renamed by
// the same code as one job alone, so every file stays atomic and durable.
#include "cli/cli_batch.h"

#include "cli/cli_platform.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <set>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace {

struct Worker {
    pid_t pid;
    int messages; // the read end of the pipe that is the worker's standard error
};

// Starts a worker for job; its standard error goes into a pipe, read when
// its turn comes. A failed start runs the job here instead (pid 0).
Worker start(const CliJob &job, RunJobFunction run) {
    int ends[2];
    if (pipe(ends) != 0) return {0, -1};
    std::fflush(stderr);
    pid_t pid = fork();
    if (pid < 0) {
        close(ends[0]);
        close(ends[1]);
        return {0, -1};
    }
    if (pid == 0) {
        close(ends[0]);
        dup2(ends[1], STDERR_FILENO);
        close(ends[1]);
        cliDeferQuestions = true;
        int status = run(job);
        std::fflush(stderr);
        _exit(status);
    }
    close(ends[1]);
    return {pid, ends[0]};
}

// Copies what the worker said to standard error. A pipe holds far more than
// the few lines of one job, so the worker never waits for this.
void relay(int fd) {
    char buffer[4096];
    for (;;) {
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        std::fwrite(buffer, 1, static_cast<size_t>(n), stderr);
    }
    close(fd);
}

// Waits for the worker of job and tells how it ended; a job that met the
// question is run again here, where the question can be asked.
int finish(const Worker &worker, const CliJob &job, RunJobFunction run) {
    if (worker.pid == 0) return run(job);
    int status = 0;
    while (waitpid(worker.pid, &status, 0) < 0 && errno == EINTR) {
    }
    relay(worker.messages);
    if (WIFEXITED(status)) {
        int code = WEXITSTATUS(status);
        if (code == kExitAsk) return run(job);
        return code == 0 ? 0 : 1;
    }
    std::fprintf(stderr, "noteflip: %s: the worker ended by signal %d\n", job.argument.c_str(),
                 WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    return 1;
}

// The output a job writes, in lower case: two jobs of one output (a.mid and
// a.Mid both give a.MID) must run one after the other, or the second would
// not see the first's file and not ask before replacing it.
std::string outputKey(const CliJob &job) {
    std::string path = job.output;
    if (path.empty()) {
        path = job.argument;
        if (!path.empty() && path[0] == '"')
            path = path.size() >= 2 ? path.substr(1, path.size() - 2) : "";
        if (path.size() > 4) path.replace(path.size() - 3, 3, "MID");
    }
    for (char &c : path)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return path;
}

} // namespace

int runJobs(const std::vector<CliJob> &jobs, int workers, RunJobFunction run) {
    int result = 0;
    if (workers <= 1 || jobs.size() <= 1) {
        for (const CliJob &job : jobs)
            if (run(job) != 0) result = 1;
        return result;
    }
    std::vector<Worker> started(jobs.size());
    std::set<std::string> outputs;
    size_t next = 0;
    for (size_t i = 0; i < jobs.size(); ++i) {
        // A song or a path from standard input, or an output met before, is left to
        // this process, at the job's turn, when every job before it is done.
        while (next < jobs.size() && next < i + static_cast<size_t>(workers)) {
            bool again = !outputs.insert(outputKey(jobs[next])).second;
            started[next] = jobs[next].fromStdin || jobs[next].argument.empty() || again
                                ? Worker{0, -1}
                                : start(jobs[next], run);
            ++next;
        }
        if (finish(started[i], jobs[i], run) != 0) result = 1;
    }
    return result;
}
