#include "display/state/display_state.h"

#include "common/json_record.h"

namespace pelto {

std::string display_state_text(const DisplayState& state) {
  return json_record_text({{"pid", state.pid},
                           {"started", state.started},
                           {"page_shown", state.page_shown},
                           {"since", state.since},
                           {"fault", state.fault}});
}

Result<DisplayState> parse_display_state(std::string_view text) {
  PELTO_ASSIGN_OR_RETURN(
      const nlohmann::json record,
      parse_json_record(text, {"pid", "started", "page_shown", "since", "fault"}));
  DisplayState state;
  PELTO_ASSIGN_OR_RETURN(state.pid, record_natural(record, "pid"));
  PELTO_ASSIGN_OR_RETURN(state.started, record_natural(record, "started"));
  PELTO_ASSIGN_OR_RETURN(state.page_shown, record_boolean(record, "page_shown"));
  PELTO_ASSIGN_OR_RETURN(state.since, record_natural(record, "since"));
  PELTO_ASSIGN_OR_RETURN(state.fault, record_string(record, "fault"));
  return state;
}

std::string display_state_path(const std::string& web_view_data_folder, PathStyle style) {
  return join_path(web_view_data_folder, "display.state", style);
}

}  // namespace pelto
