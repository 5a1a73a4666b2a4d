// Runs independent rendering jobs on all cores; each job reports its own error.
#pragma once
#include <functional>
#include <string>
#include <vector>

namespace art {

using Job = std::function<bool(std::string& err)>;

// Answers true when every job succeeded; otherwise prints each failure to
// standard error and answers false.
bool RunJobs(const std::vector<Job>& jobs);

}  // namespace art
