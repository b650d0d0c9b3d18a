/*
 * Builds and sends the "job-progress" event, with id and step escaped as JSON strings.
 */
#include "jobs/job_progress.h"

#include <cmath>

#include "shell/json_text.h"
#include "shell/number_text.h"

namespace qa {

std::string job_progress_json(std::string_view id, std::string_view step, std::optional<double> percent) {
    std::string out = "{\"id\":" + compact_json(nlohmann::json(std::string(id)));
    out += ",\"step\":" + compact_json(nlohmann::json(std::string(step)));
    out += ",\"percent\":";
    // Percent text comes from shortest_positional_point; NaN and infinities become null.
    out += percent && std::isfinite(*percent) ? shortest_positional_point(*percent) : "null";
    return out + "}";
}

void emit_job_progress(AppHandle& app, std::string_view id, std::string_view step, std::optional<double> percent) {
    app.emit("job-progress", job_progress_json(id, step, percent));
}

}  // namespace qa
