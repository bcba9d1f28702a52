// The program's exit statuses, the same for every action.
#pragma once

enum exit_status {
    exit_ok = 0,
    exit_failed = 1,      // the action could not be carried out
    exit_no_argument = 2, // the command line was wrong, or named no font
};
