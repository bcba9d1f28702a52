/* Times two commands side by side, run by run: a program and its floor take
 * turns, the floor first in every other pair, so that a machine whose speed
 * drifts, or jumps for a moment, weighs on both alike. Each run is timed
 * from before it is started to after it has been waited for, with its
 * standard input, output and error on /dev/null, as hyperfine -N times a
 * command; its exit status does not matter (a refusal is measured too).
 *
 * Usage: glymmer_interleave PAIRS WARMUP PROGRAM [ARG...] -- FLOOR [ARG...]
 *
 * Prints one line: the median time of the program's runs and of the
 * floor's, in seconds, and the median of the pairs' ratios (program over
 * floor). WARMUP pairs are run first and not counted. A command is looked
 * up in PATH where it names no folder. */
#define _GNU_SOURCE
#include <errno.h>
#include <fcntl.h>
#include <spawn.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

static double now_seconds(void) {
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

static int compare_doubles(const void* a, const void* b) {
    double x = *(const double*)a;
    double y = *(const double*)b;
    return x < y ? -1 : x > y;
}

static double median(double* values, int count) {
    qsort(values, (size_t)count, sizeof *values, compare_doubles);
    return count % 2 == 1 ? values[count / 2] : (values[count / 2 - 1] + values[count / 2]) / 2;
}

/* One run of the command; its wall time in seconds, or a negative number
 * when it could not be started. */
static double time_run(char** command, const posix_spawn_file_actions_t* quiet) {
    double start = now_seconds();
    pid_t child;
    if (posix_spawnp(&child, command[0], quiet, NULL, command, environ) != 0) {
        return -1;
    }
    int status;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            return -1;
        }
    }
    return now_seconds() - start;
}

int main(int argc, char** argv) {
    if (argc < 6) {
        fprintf(stderr,
                "usage: glymmer_interleave PAIRS WARMUP PROGRAM [ARG...] -- FLOOR [ARG...]\n");
        return 2;
    }
    int pairs = atoi(argv[1]);
    int warmup = atoi(argv[2]);
    char** program = argv + 3;
    char** floor = NULL;
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "--") == 0) {
            argv[i] = NULL;
            floor = argv + i + 1;
            break;
        }
    }
    if (pairs < 1 || warmup < 0 || floor == NULL || floor[0] == NULL || program[0] == NULL) {
        fprintf(stderr,
                "usage: glymmer_interleave PAIRS WARMUP PROGRAM [ARG...] -- FLOOR [ARG...]\n");
        return 2;
    }
    posix_spawn_file_actions_t quiet;
    posix_spawn_file_actions_init(&quiet);
    posix_spawn_file_actions_addopen(&quiet, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&quiet, STDERR_FILENO, "/dev/null", O_WRONLY, 0);

    double* program_times = malloc(sizeof(double) * (size_t)pairs);
    double* floor_times = malloc(sizeof(double) * (size_t)pairs);
    double* ratios = malloc(sizeof(double) * (size_t)pairs);
    if (program_times == NULL || floor_times == NULL || ratios == NULL) {
        return 1;
    }
    for (int i = -warmup; i < pairs; ++i) {
        double program_time, floor_time;
        if (i % 2 == 0) {
            program_time = time_run(program, &quiet);
            floor_time = time_run(floor, &quiet);
        } else {
            floor_time = time_run(floor, &quiet);
            program_time = time_run(program, &quiet);
        }
        if (program_time < 0 || floor_time < 0) {
            fprintf(stderr, "glymmer_interleave: cannot start %s\n",
                    program_time < 0 ? program[0] : floor[0]);
            return 1;
        }
        if (i >= 0) {
            program_times[i] = program_time;
            floor_times[i] = floor_time;
            ratios[i] = program_time / floor_time;
        }
    }
    double ratio = median(ratios, pairs);
    printf("%.9f %.9f %.6f\n", median(program_times, pairs), median(floor_times, pairs), ratio);
    return 0;
}
