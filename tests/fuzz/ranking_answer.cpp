// The ranking answer ("name|points|skin-...-_position/points") for a panel of ten rows.
#include "tests/fuzz/answer_checks.h"

VT_FUZZ_TARGET(ranking_answer) {
  std::string_view body(reinterpret_cast<const char*>(data), size);
  const size_t rows = 10;
  vt::RankingAnswer r = vt::ParseRankingAnswer(body, rows);
  // The row count is fixed whatever the body holds, so a body with too few fields still has to
  // yield ten rows.
  VT_FUZZ_CHECK(r.rows.size() == rows);
  for (const auto& row : r.rows) {
    vt::fuzz::CheckName(row.name);
    vt::fuzz::CheckClean(row.points);
    vt::fuzz::CheckClean(row.skin);
  }
  vt::fuzz::CheckClean(r.position);
  // An uncounted answer must be placeholders throughout, with no half-read row left in it.
  if (!r.counted) {
    VT_FUZZ_CHECK(r.position == "-" && r.positionMissing);
    for (const auto& row : r.rows) VT_FUZZ_CHECK(row.name == "-" && row.points == "-" && row.skin == "base");
  }
  if (r.positionMissing) VT_FUZZ_CHECK(r.position == "-");
  return 0;
}
