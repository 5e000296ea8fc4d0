// The storage contract, the answers and the HTTP service, each case run against both
// backends: SQLite in a temporary file and PostgreSQL in the throw-away test cluster.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <sqlite3.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/engine/log.h"
#include "protocol/answers.h"
#include "server/board.h"
#include "server/query.h"
#include "server/service.h"
#include "tests/common/answer_cases.h"
#include "tests/common/http_client.h"

namespace vt::server {
namespace {

using testing::Get;
using testing::SendRaw;

const std::vector<std::string> kSkins = {"base", "red", "gold"};

// The environment variable names a file and the connection string is that file's first line. An
// unset variable or an unreadable file both give an empty string, which SetUp turns into a failure
// that says how to start a cluster.
std::string PostgresConninfo() {
  const char* file = std::getenv("VT_TEST_PG_CONNINFO_FILE");
  if (!file) return {};
  std::ifstream in(file);
  std::string line;
  std::getline(in, line);
  return line;
}

// Gives each case an empty store on the backend named by the test parameter. database_ is kept as
// a member because RawSql and the cases that open a second store must reach the same data by
// another connection.
class Backend : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    log::SetTerminal(false);
    log::ClearRecorded();
    // The process id in the name keeps test processes that run side by side out of each other's
    // directory.
    dir_ = std::filesystem::temp_directory_path() / ("vt-backend-" + std::to_string(getpid()));
    std::filesystem::create_directories(dir_);
    if (GetParam() == "sqlite") {
      database_ = (dir_ / "players.sqlite").string();
      // SQLite keeps its write-ahead log and shared-memory index beside the database. Leftovers of
      // a killed run must go with it, or they would be paired with a new file.
      std::filesystem::remove(database_);
      std::filesystem::remove(database_ + "-wal");
      std::filesystem::remove(database_ + "-shm");
    } else {
      database_ = PostgresConninfo();
      // A fatal failure in SetUp makes GoogleTest skip the test body, so no case runs on a null
      // store. TearDown still runs and copes with that.
      ASSERT_FALSE(database_.empty())
          << "no PostgreSQL test cluster: run through ctest (fixture vt_pg), or start one with "
             "scripts/service-db start DIR and set VT_TEST_PG_CONNINFO_FILE=DIR/conninfo";
      PGconn* c = PQconnectdb(database_.c_str());
      ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
      // The cluster outlives a case, so old tables are dropped here and OpenStore starts from
      // nothing. The table names are fixed, so cases on one cluster must not run at the same time.
      PQclear(PQexec(c, "DROP TABLE IF EXISTS vt_players, vt_meta"));
      PQfinish(c);
    }
    store_ = OpenStore({.database = database_, .connections = 3});
    ASSERT_NE(store_, nullptr) << (log::Recorded().empty() ? "" : log::Recorded().back());
  }
  void TearDown() override {
    // The store closes its connections before the directory that holds the SQLite file is removed.
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  // The order LoadRanked is held to: most points first, equal points by id. Ids compare byte by
  // byte and are unique within a list, so there is just one right order and std::sort cannot
  // shuffle ties.
  std::vector<Player> Ranked(std::vector<Player> players) {
    std::sort(players.begin(), players.end(), [](const Player& a, const Player& b) {
      return a.points != b.points ? a.points > b.points : a.id < b.id;
    });
    return players;
  }
  std::vector<Player> TablePlayers() {
    std::vector<Player> out;
    for (const auto& p : answer_cases::RoundTripPlayers()) out.push_back({p.id, p.name, p.points, p.skin});
    return out;
  }

  // SQL run beside the store, as a hand edit or an older version of the service would.
  void RawSql(const std::string& sql) {
    // Both branches open a connection of their own, so the store meets these changes as the work
    // of a stranger.
    if (GetParam() == "sqlite") {
      sqlite3* db = nullptr;
      ASSERT_EQ(sqlite3_open(database_.c_str(), &db), SQLITE_OK);
      // Waits up to five seconds for a lock held by the store instead of failing at once with
      // SQLITE_BUSY.
      sqlite3_busy_timeout(db, 5000);
      char* err = nullptr;
      // EXPECT and not ASSERT, so that a failed statement still reaches the free and the close
      // below. The message stays null on success, which sqlite3_free accepts.
      EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &err), SQLITE_OK) << (err ? err : "") << "\n" << sql;
      sqlite3_free(err);
      sqlite3_close(db);
    } else {
      PGconn* c = PQconnectdb(database_.c_str());
      PGresult* r = PQexec(c, sql.c_str());
      // PostgreSQL reports a statement without rows, such as UPDATE or DROP, as COMMAND_OK and one
      // that returns rows as TUPLES_OK.
      EXPECT_TRUE(PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK)
          << PQerrorMessage(c) << "\n" << sql;
      PQclear(r);
      PQfinish(c);
    }
  }
  // What a board reads from scratch must be what an incrementally refreshed one shows.
  void ExpectSameAsFreshRead(Board& board, const std::vector<std::string>& ids) {
    // The fresh board takes the same store, skins and top size, since the answers compared below
    // depend on all three.
    Board fresh(*store_, kSkins, board.TopSize());
    ASSERT_TRUE(fresh.Refresh(true));
    EXPECT_EQ(board.Players(), fresh.Players());
    EXPECT_EQ(board.Revision(), fresh.Revision());
    auto a = board.Top(Board::kTopKept), b = fresh.Top(Board::kTopKept);
    // Fatal, because the loop indexes both lists by the length of the first.
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].rank, b[i].rank) << i;
      EXPECT_EQ(a[i].name, b[i].name) << i;
      EXPECT_EQ(a[i].points, b[i].points) << i;
      EXPECT_EQ(a[i].skin, b[i].skin) << i;
    }
    // The rows above cover only the top that a board keeps. The answers also carry the asking
    // player's position, so ids far below the top are checked here.
    for (const auto& id : ids) EXPECT_EQ(board.RankingAnswer(id), fresh.RankingAnswer(id)) << id;
  }

  std::filesystem::path dir_;
  std::string database_;
  std::unique_ptr<Store> store_;
};

// The generator ends each test's name in the backend, as in
// Both/Backend.EqualPointsSharePositions/sqlite, so one backend can be picked with a filter.
INSTANTIATE_TEST_SUITE_P(Both, Backend, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST_P(Backend, StoresRanksAndCountsRevisions) {
  EXPECT_TRUE(store_->Ping());
  EXPECT_EQ(store_->Count(), 0);
  auto r0 = store_->Revision();
  ASSERT_TRUE(r0);

  auto players = TablePlayers();
  ASSERT_TRUE(store_->Upsert(players));
  EXPECT_EQ(store_->Count(), static_cast<int64_t>(players.size()));
  EXPECT_EQ(store_->LoadRanked(), Ranked(players));
  auto r1 = store_->Revision();
  EXPECT_GT(*r1, *r0);

  // Upsert replaces by id.
  Player again{"p-ascii", "Renamed", 5, "red"};
  // The count staying the same shows that "p-ascii" was replaced and not added. The revision must
  // move all the same, because boards rely on it to notice a change.
  ASSERT_TRUE(store_->Upsert(std::span(&again, 1)));
  EXPECT_EQ(store_->Count(), static_cast<int64_t>(players.size()));
  auto r2 = store_->Revision();
  EXPECT_GT(*r2, *r1);

  // 99999 is more than any other player has, so the changed row must come first in the next ranked
  // read, with its new name and skin kept.
  EXPECT_EQ(store_->SetPoints("p-ascii", 99999), SetResult::Done);
  auto r3 = store_->Revision();
  EXPECT_GT(*r3, *r2);
  EXPECT_EQ(store_->LoadRanked()->front(), (Player{"p-ascii", "Renamed", 99999, "red"}));

  EXPECT_EQ(store_->SetPoints("nobody-here", 1), SetResult::UnknownPlayer);
  EXPECT_EQ(store_->Revision(), r3) << "a write that changed nothing must not force reloads";
}

TEST_P(Backend, SeedsOnlyAnEmptyStore) {
  auto players = TablePlayers();
  // SeedIfEmpty returns how many players it wrote: all of them on an empty store, 0 on one that
  // already has players.
  EXPECT_EQ(store_->SeedIfEmpty(players), players.size());
  std::vector<Player> more = {{"late", "Late", 1, "base"}};
  EXPECT_EQ(store_->SeedIfEmpty(more), 0u) << "a store with players is left alone";
  EXPECT_EQ(store_->Count(), static_cast<int64_t>(players.size()));
  EXPECT_EQ(store_->LoadRanked(), Ranked(players));
}

TEST_P(Backend, LargeUpsertsKeepTheLastRowOfAnId) {
  // More rows than one statement takes, one id twice: the later row wins, as it would
  // written one at a time.
  std::vector<Player> players;
  for (int i = 0; i < 2500; ++i) players.push_back({"p" + std::to_string(i), "N" + std::to_string(i), i, "base"});
  // Index 1700 now carries the id of index 1200. Of the 2500 rows, "p1700" is never written and
  // "p1200" comes twice, which leaves 2499 players. The later row has 7 points where the earlier
  // had 1200, so it is plain which one won.
  players[1700] = {"p1200", "Again", 7, "red"};
  ASSERT_TRUE(store_->Upsert(players));
  EXPECT_EQ(store_->Count(), 2499);
  auto ranked = store_->LoadRanked();
  ASSERT_TRUE(ranked);
  auto again = std::find_if(ranked->begin(), ranked->end(), [](const Player& p) { return p.id == "p1200"; });
  ASSERT_NE(again, ranked->end());
  EXPECT_EQ(*again, (Player{"p1200", "Again", 7, "red"}));
  EXPECT_EQ(ranked->front(), (Player{"p2499", "N2499", 2499, "base"}));
}

TEST_P(Backend, ValuesAreBoundNeverSpliced) {
  // Quotes, a statement end, an SQL comment, a backslash and the LIKE wildcards must all come back
  // byte for byte.
  std::vector<Player> nasty = {{"x'); DROP TABLE vt_players; --", "Bobby'--", 1, "base"},
                               {"y\"", "\\'%_", 2, "base"}};
  ASSERT_TRUE(store_->Upsert(nasty));
  EXPECT_EQ(store_->LoadRanked(), Ranked(nasty));
  // Spliced between quotes, this id would make the condition true for every row and set all points
  // to 5. Bound as a value it is just an id that nobody has.
  EXPECT_EQ(store_->SetPoints("' OR '1'='1", 5), SetResult::UnknownPlayer);
  EXPECT_EQ(store_->LoadRanked(), Ranked(nasty));
}

TEST_P(Backend, AnotherWriterIsSeenAfterRefresh) {
  Board board(*store_, kSkins, 10);
  ASSERT_TRUE(store_->Upsert(TablePlayers()));
  ASSERT_TRUE(board.Refresh());
  // A second store on the same database stands for the admin command or another instance.
  auto other = OpenStore({.database = database_, .connections = 1});
  ASSERT_NE(other, nullptr);
  // 5000 points lift "p-low" from position 7 to 1. The board answers from memory, so it goes on
  // saying 7 until Refresh sees that the revision has moved.
  ASSERT_EQ(other->SetPoints("p-low", 5000), SetResult::Done);
  EXPECT_EQ(ParseRankingAnswer(board.RankingAnswer("p-low"), 10).position, "7") << "not reloaded yet";
  ASSERT_TRUE(board.Refresh());
  auto r = ParseRankingAnswer(board.RankingAnswer("p-low"), 10);
  EXPECT_EQ(r.position, "1");
  EXPECT_EQ(r.rows[0].name, "Unlucky");
  EXPECT_EQ(r.rows[0].points, "5000");
}

TEST_P(Backend, IncrementalRefreshMatchesAFreshRead) {
  // More players than the top keeps, pages of 7 rows, few distinct points (ties
  // everywhere), players renamed, re-skinned,
  // moved up and down, new ones arriving, through this store and another.
  auto other = OpenStore({.database = database_, .connections = 1});
  ASSERT_NE(other, nullptr);
  // A fixed seed, with % in place of the library's distributions, gives the same sequence on each
  // run, so a failing round can be repeated.
  std::mt19937_64 rng(11);
  std::vector<std::string> ids;
  // Points run from 0 to 11, so among the first 160 players at least 14 share one value and the
  // order within ties is tested hard. Braces evaluate left to right, which keeps the draws in a
  // fixed order.
  auto randomPlayer = [&](const std::string& id) {
    return Player{id, "N" + std::to_string(rng() % 1000), static_cast<int32_t>(rng() % 12),
                  kSkins[rng() % kSkins.size()]};
  };
  std::vector<Player> first;
  // emplace_back returns the new id by reference. randomPlayer copies it before the vector can
  // grow again.
  for (int i = 0; i < 160; ++i) first.push_back(randomPlayer(ids.emplace_back("p" + std::to_string(i))));
  ASSERT_TRUE(store_->Upsert(first));
  // A top of 5 and pages of 7 make 160 players take 23 pages, the last one with 6 rows, so page
  // borders fall inside groups of equal points.
  Board board(*store_, kSkins, 5, 7);
  ASSERT_TRUE(board.Refresh());
  ExpectSameAsFreshRead(board, ids);
  for (int round = 0; round < 25; ++round) {
    SCOPED_TRACE(round);
    // Rounds 0, 3, 6 and so on write through the other store, so the board must not depend on its
    // own store having made the change.
    Store& writer = round % 3 ? *store_ : *other;
    // One to three writes come before a single refresh, so the board has to catch up over several
    // revisions at once.
    for (int w = 0, writes = 1 + static_cast<int>(rng() % 3); w < writes; ++w) {
      if (rng() % 2) {
        std::vector<Player> batch;
        for (int k = 0, n = 1 + static_cast<int>(rng() % 20); k < n; ++k) {
          // About one draw in four adds a player. Ids are numbered by the list's size, so with 160
          // present the next is "p160" and never one already in use.
          std::string id = rng() % 4 ? ids[rng() % ids.size()] : ids.emplace_back("p" + std::to_string(ids.size()));
          // Keeps an id from appearing twice in one batch. A newly made id always passes, so each
          // entry of ids is in the store once the batch is written, and the SetPoints below relies
          // on that.
          if (std::none_of(batch.begin(), batch.end(), [&](const Player& p) { return p.id == id; }))
            batch.push_back(randomPlayer(id));
        }
        ASSERT_TRUE(writer.Upsert(batch));
      } else {
        // Done is expected even when the drawn points equal the old ones, because the player
        // exists.
        ASSERT_EQ(writer.SetPoints(ids[rng() % ids.size()], static_cast<int32_t>(rng() % 12)), SetResult::Done);
      }
    }
    ASSERT_TRUE(board.Refresh());
    ExpectSameAsFreshRead(board, ids);
  }
}

TEST_P(Backend, WritesThatDoNotMarkTheirRowsAreStillSeen) {
  // A table from before rows carried their revision, then edits by hand: an unmarked
  // write that moves the revision, and a database put back to an older revision.
  RawSql("DROP TABLE vt_players");
  // This table has no revision column. OpenStore has to accept it and keep its rows, as the
  // positions below show.
  RawSql("CREATE TABLE vt_players (id TEXT PRIMARY KEY, name TEXT NOT NULL, points INTEGER NOT NULL,"
         " skin TEXT NOT NULL)");
  RawSql("INSERT INTO vt_players VALUES ('a', 'Old', 5, 'red'), ('b', 'Older', 7, 'gold')");
  store_ = OpenStore({.database = database_, .connections = 2});
  ASSERT_NE(store_, nullptr);
  Board board(*store_, kSkins, 10);
  ASSERT_TRUE(board.Refresh(true));
  // "b" has 7 points and "a" has 5, so "a" is second. The marked write to 9 then puts it first.
  EXPECT_EQ(ParseRankingAnswer(board.RankingAnswer("a"), 10).position, "2");
  ASSERT_EQ(store_->SetPoints("a", 9), SetResult::Done);
  ASSERT_TRUE(board.Refresh());
  EXPECT_EQ(ParseRankingAnswer(board.RankingAnswer("a"), 10).position, "1");

  // The row changes without being marked while the revision moves on by one. An incremental read
  // finds no row to explain the step, so the board must fall back to a full read, which the log
  // line confirms.
  RawSql("UPDATE vt_players SET points = 100 WHERE id = 'b'");
  RawSql("UPDATE vt_meta SET value = value + 1 WHERE key = 'revision'");
  ASSERT_TRUE(board.Refresh());
  EXPECT_EQ(ParseRankingAnswer(board.RankingAnswer("a"), 10).position, "2");
  EXPECT_TRUE(log::Contains("reading all players again"));

  // Now the revision drops below the one the board holds. A board that looked only for higher
  // revisions would keep "b" at 100 points. It must take any difference as a change and adopt the
  // stored 0.
  RawSql("UPDATE vt_players SET points = 1 WHERE id = 'b'");
  RawSql("UPDATE vt_meta SET value = 0 WHERE key = 'revision'");
  ASSERT_TRUE(board.Refresh());
  EXPECT_EQ(ParseRankingAnswer(board.RankingAnswer("a"), 10).position, "1");
  EXPECT_EQ(board.Revision(), 0);
  ExpectSameAsFreshRead(board, {"a", "b"});
}

TEST_P(Backend, AnswersParseBackIntoThePlayers) {
  auto players = TablePlayers();
  ASSERT_TRUE(store_->Upsert(players));
  Board board(*store_, kSkins, 10);
  ASSERT_TRUE(board.Refresh());
  auto ranked = Ranked(players);

  for (const auto& p : players) {
    SCOPED_TRACE(p.id);
    auto r = ParseRankingAnswer(board.RankingAnswer(p.id), 10);
    ASSERT_TRUE(r.counted);
    for (size_t k = 0; k < 10; ++k) {
      SCOPED_TRACE(k);
      // Places beyond the number of players are expected to parse as a default, empty row.
      RankingRow want;
      if (k < ranked.size()) want = {ranked[k].name, std::to_string(ranked[k].points), ranked[k].skin};
      EXPECT_EQ(r.rows[k].name, want.name);
      EXPECT_EQ(r.rows[k].points, want.points);
      EXPECT_EQ(r.rows[k].skin, want.skin);
    }
    // A position is one more than the number of players with strictly more points, so equal
    // players get the same one.
    auto better = std::count_if(players.begin(), players.end(), [&](const Player& o) { return o.points > p.points; });
    EXPECT_FALSE(r.positionMissing);
    EXPECT_EQ(r.position, std::to_string(better + 1));

    // The opponent is drawn at random, hence the repeats. The asker is told apart by name, so no
    // two players of the shared table may have the same name.
    for (int i = 0; i < 20; ++i) {
      auto n = ParseNameAnswer(board.NameAnswer(p.id));
      ASSERT_TRUE(n);
      EXPECT_NE(n->name, p.name) << "never the asking player";
      EXPECT_TRUE(std::any_of(players.begin(), players.end(),
                              [&](const Player& o) { return o.name == n->name && o.skin == n->skinId; }))
          << n->name;
    }
  }
  // An id that is empty or not stored still gets the full top list, only without a position.
  for (std::string unknown : {"", "stranger"}) {
    auto r = ParseRankingAnswer(board.RankingAnswer(unknown), 10);
    EXPECT_TRUE(r.counted);
    EXPECT_TRUE(r.positionMissing);
    EXPECT_EQ(r.rows[0].name, ranked[0].name);
  }
}

TEST_P(Backend, EmptyOrLonelyServiceStillAnswersUsably) {
  Board board(*store_, kSkins, 1);
  ASSERT_TRUE(board.Refresh());
  auto r = ParseRankingAnswer(board.RankingAnswer("me"), 1);
  EXPECT_TRUE(r.counted) << "a one-row list with no players must still read as a ranking";
  EXPECT_EQ(r.rows[0].name, "-");
  EXPECT_TRUE(r.positionMissing);

  Player solo{"me", "Solo", 3, "gold"};
  ASSERT_TRUE(store_->Upsert(std::span(&solo, 1)));
  ASSERT_TRUE(board.Refresh());
  r = ParseRankingAnswer(board.RankingAnswer("me"), 1);
  EXPECT_TRUE(r.counted);
  EXPECT_EQ(r.rows[0].name, "Solo");
  EXPECT_EQ(r.position, "1");
  // With the asker as the only player, the board has to make up an opponent: a name that is
  // neither empty nor the asker's, with a skin from the list. Several draws are needed because the
  // name may differ each time.
  for (int i = 0; i < 50; ++i) {
    auto n = ParseNameAnswer(board.NameAnswer("me"));
    ASSERT_TRUE(n);
    EXPECT_FALSE(n->name.empty());
    EXPECT_NE(n->name, "Solo");
    EXPECT_NE(std::find(kSkins.begin(), kSkins.end(), n->skinId), kSkins.end());
  }
  // For any other asker the one stored player is a proper opponent again.
  EXPECT_EQ(ParseNameAnswer(board.NameAnswer("someone-else"))->name, "Solo");
}

TEST_P(Backend, EqualPointsSharePositions) {
  std::vector<Player> players = {{"a", "A", 10, "base"}, {"b", "B", 10, "base"}, {"c", "C", 5, "base"}};
  ASSERT_TRUE(store_->Upsert(players));
  Board board(*store_, kSkins, 10);
  ASSERT_TRUE(board.Refresh());
  // Points of 10, 10 and 5 give positions 1, 1 and 3. The shared place uses up the second.
  EXPECT_EQ(ParseRankingAnswer(board.RankingAnswer("a"), 10).position, "1");
  EXPECT_EQ(ParseRankingAnswer(board.RankingAnswer("b"), 10).position, "1");
  EXPECT_EQ(ParseRankingAnswer(board.RankingAnswer("c"), 10).position, "3");
}

TEST_P(Backend, HandEditedRowsAreRepairedOnTheWayOut) {
  // The store keeps these values as written; the repair belongs to the board. The separators '|'
  // and '-' and the space are dropped from the name, an unknown skin becomes "base", an empty name
  // "Player", and -7 points 0.
  std::vector<Player> players = {{"a", "Bad|Name -x", 10, "no|skin"}, {"b", "", 5, "red"}, {"c", "Neg", -7, "red"}};
  ASSERT_TRUE(store_->Upsert(players));
  Board board(*store_, kSkins, 10);
  ASSERT_TRUE(board.Refresh());
  auto r = ParseRankingAnswer(board.RankingAnswer("a"), 10);
  EXPECT_EQ(r.rows[0].name, "BadNamex");
  EXPECT_EQ(r.rows[0].skin, "base");
  EXPECT_EQ(r.rows[1].name, "Player");
  EXPECT_EQ(r.rows[2].points, "0") << "a '-' in the points would split the entries";
  EXPECT_EQ(r.position, "1");
  EXPECT_TRUE(log::Contains("unfit for an answer"));
}

// A worker draws its next opponent ahead of the request; a board that shrank or grew in
// between must never be answered from with that draw.
TEST_P(Backend, NameAnswersComeFromTheBoardAsItIsNow) {
  std::vector<Player> many;
  for (int i = 0; i < 1000; ++i) many.push_back({"m" + std::to_string(i), "Many" + std::to_string(i), i, "red"});
  const std::vector<Player> few = {{"f1", "FewOne", 5, "gold"}, {"f2", "FewTwo", 6, "base"}};
  ASSERT_TRUE(store_->Upsert(few));
  Board board(*store_, kSkins, 10);
  ASSERT_TRUE(board.Refresh());
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    ASSERT_TRUE(store_->Upsert(many));
    ASSERT_TRUE(board.Refresh(true));
    ASSERT_EQ(board.Players(), 1002u);
    // This answer is given while there are 1002 players, so a draw made ahead here may point far
    // past the two that remain after the delete.
    ASSERT_TRUE(ParseNameAnswer(board.NameAnswer("f1")));
    RawSql("DELETE FROM vt_players WHERE id LIKE 'm%'");
    // The delete touches only vt_players, so the revision does not move. Passing true makes the
    // board read everything regardless.
    ASSERT_TRUE(board.Refresh(true));
    ASSERT_EQ(board.Players(), 2u);
    for (int i = 0; i < 5; ++i) {
      auto n = ParseNameAnswer(board.NameAnswer("f1"));
      ASSERT_TRUE(n);
      EXPECT_EQ(n->name, "FewTwo") << "the only player but the asker";
      EXPECT_EQ(n->skinId, "base");
    }
  }
}

// Adds a filled board, an access log and a running service to the store. As a suite of its own it
// needs its own instantiation below.
class Http : public Backend {
 protected:
  void SetUp() override {
    Backend::SetUp();
    // A fatal failure returns only from Backend::SetUp, not from here. Without this check the next
    // line would use a null store.
    if (HasFatalFailure()) return;
    ASSERT_TRUE(store_->Upsert(TablePlayers()));
    board_ = std::make_unique<Board>(*store_, kSkins, 10);
    ASSERT_TRUE(board_->Refresh());
    logPath_ = (dir_ / "access.log").string();
    std::filesystem::remove(logPath_);
    access_ = std::make_unique<AccessLog>(logPath_);
    // Port 0 lets the system choose a free port, so parallel runs do not collide; Port() tells
    // which it was. The rate limit of 0 keeps the many requests of these cases from being refused.
    service_ = Start({.port = 0, .threads = 2, .timeoutSeconds = 1, .rateLimit = 0});
  }
  void TearDown() override {
    // The reverse of the order of construction: the service works with the log, the board and the
    // store, so it must be gone before them.
    service_.reset();
    access_.reset();
    board_.reset();
    Backend::TearDown();
  }
  std::unique_ptr<Service> Start(ServiceOptions o) {
    auto s = std::make_unique<Service>(*board_, *store_, *access_, o);
    // ASSERT cannot be used in a function that returns a value, so a failed start is reported and
    // the service handed back anyway.
    EXPECT_TRUE(s->Start());
    return s;
  }
  uint16_t Port() const { return service_->Port(); }
  std::string AccessLogText() {
    // Lines may still be buffered, so they are written out before the file is read.
    access_->Flush();
    std::ifstream in(logPath_);
    std::stringstream ss;
    ss << in.rdbuf();
    return ss.str();
  }

  std::unique_ptr<Board> board_;
  std::string logPath_;
  std::unique_ptr<AccessLog> access_;
  std::unique_ptr<Service> service_;
};

INSTANTIATE_TEST_SUITE_P(Both, Http, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

TEST_P(Http, EndpointsAnswerInTheGamesFormats) {
  auto ranking = Get(Port(), "/Vortank/ranking.php?userId=p-cjk");
  ASSERT_EQ(ranking.status, 200);
  EXPECT_NE(ranking.head.find("Content-Type: text/plain; charset=utf-8"), std::string::npos);
  auto r = ParseRankingAnswer(ranking.body, 10);
  EXPECT_EQ(r.rows[0].name, "Lucas77");
  EXPECT_EQ(r.position, "4");

  auto name = Get(Port(), "/Vortank/randomName.php?userId=p-cjk");
  ASSERT_EQ(name.status, 200);
  auto n = ParseNameAnswer(name.body);
  ASSERT_TRUE(n);
  EXPECT_NE(n->name, "\xE6\x9D\x8E\xE5\xB0\x8F\xE9\xBE\x8D");

  EXPECT_EQ(Get(Port(), "/Vortank/ranking.php?userId=").status, 200) << "the game's first run sends no id";
  EXPECT_EQ(Get(Port(), "/healthz").body, "ok\n");
  EXPECT_EQ(Get(Port(), "/readyz").status, 200);
  EXPECT_EQ(Get(Port(), "/Vortank/other.php").status, 404);
  EXPECT_EQ(Get(Port(), "/vortank/ranking.php").status, 404) << "paths match exactly";
  // A known path with the wrong method gets 405 and the Allow header that HTTP demands with it,
  // not the 404 of an unknown path.
  auto post = SendRaw(Port(), "POST /Vortank/ranking.php?userId=a HTTP/1.1\r\nHost: x\r\nContent-Length: 3\r\n"
                              "Connection: close\r\n\r\nabc");
  EXPECT_EQ(post.status, 405);
  EXPECT_NE(post.head.find("Allow: GET"), std::string::npos);
}

TEST_P(Http, BadRequestsGet400AndChangeNothing) {
  // The players, the revision and one full answer are kept from before the bad requests and
  // compared at the end, so even a write that left the list looking the same would show.
  auto before = store_->LoadRanked();
  auto revision = store_->Revision();
  std::string ranking = Get(Port(), "/Vortank/ranking.php?userId=p-ascii").body;
  // These cover an overlong id, control and invalid bytes, escaped '|', '/' and '_', a line break
  // meant to add a header, SQL, a repeated parameter and a broken escape.
  const std::string targets[] = {
      "/Vortank/ranking.php?userId=" + std::string(65, 'x'),
      "/Vortank/ranking.php?userId=%00%01%FF%FE",
      "/Vortank/randomName.php?userId=a%7Cb",
      "/Vortank/randomName.php?userId=a%2Fb%5F",
      "/Vortank/ranking.php?userId=a%0D%0AX-Injected:%201",
      "/Vortank/ranking.php?userId=1%27%20OR%20%271%27=%271",
      "/Vortank/ranking.php?userId=p-ascii%27;%20UPDATE%20vt_players%20SET%20points=0;--",
      "/Vortank/ranking.php?userId=x%22);DROP%20TABLE%20vt_players;--",
      "/Vortank/ranking.php?userId=a&userId=b",
      "/Vortank/randomName.php?userId=%",
  };
  for (const auto& t : targets) {
    SCOPED_TRACE(t);
    auto reply = Get(Port(), t);
    EXPECT_EQ(reply.status, 400);
    // The first target's id alone has 65 characters, so a body this short cannot be echoing it.
    EXPECT_LT(reply.body.size(), 64u);
    EXPECT_EQ(reply.body.find('|'), std::string::npos) << "an error body must not parse as a name";
  }
  // Bytes that are not even HTTP: the library refuses them before any handler runs.
  for (std::string raw : {std::string("GET /Vortank/ranking.php?userId=a b HTTP/1.1\r\nHost: x\r\n\r\n"),
                          std::string("GET /Vortank/ranking.php?userId=\0\x01 HTTP/1.1\r\n\r\n", 44),
                          std::string("\x16\x03\x01\x02\x00\x01\x00\x01\xfc\x03\x03 binary junk\r\n\r\n")}) {
    SCOPED_TRACE(raw);
    auto reply = SendRaw(Port(), raw);
    EXPECT_TRUE(reply.status == 400 || reply.status == 0) << reply.status;
  }
  EXPECT_EQ(store_->LoadRanked(), before);
  EXPECT_EQ(store_->Revision(), revision);
  EXPECT_EQ(Get(Port(), "/Vortank/ranking.php?userId=p-ascii").body, ranking);
}

TEST_P(Http, OversizedRequestsAreRefused) {
  std::string bigHeader = "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(64 * 1024, 'p') +
                          "\r\nConnection: close\r\n\r\n";
  // Status 0 stands for no reply at all. Refusing with 431 or 413 and simply dropping the
  // connection are both accepted.
  int status = SendRaw(Port(), bigHeader).status;
  EXPECT_TRUE(status == 431 || status == 413 || status == 0) << status;
  std::string longTarget = "/Vortank/ranking.php?userId=a&pad=" + std::string(4000, 'p');
  EXPECT_EQ(Get(Port(), longTarget).status, 400);
  EXPECT_EQ(Get(Port(), "/healthz").status, 200) << "still serving";
}

TEST_P(Http, RateLimitAnswers429WithRetryAfter) {
  // Two requests use up the burst of 2, and a rate of 0.01 gives next to nothing back while the
  // case runs, so the third is refused. It asks for another path than the first two, which shows
  // that paths share one allowance.
  auto limited = Start({.port = 0, .threads = 1, .rateLimit = 0.01, .rateBurst = 2});
  EXPECT_EQ(Get(limited->Port(), "/healthz").status, 200);
  EXPECT_EQ(Get(limited->Port(), "/healthz").status, 200);
  auto refused = Get(limited->Port(), "/Vortank/ranking.php?userId=p-ascii");
  EXPECT_EQ(refused.status, 429);
  EXPECT_NE(refused.head.find("Retry-After: "), std::string::npos);
  EXPECT_EQ(refused.body.find('-'), std::string::npos) << "a 429 body must not read as a ranking";
}

TEST_P(Http, HalfOpenConnectionsDoNotHoldTheService) {
  std::vector<int> idle;
  // 64 connections against two threads: if each held a thread, the requests below would get no
  // answer. They are sent while all of these are still open.
  for (int i = 0; i < 64; ++i) {
    int fd = testing::Connect(Port());
    ASSERT_GE(fd, 0);
    // Half of them start a request and never finish it.
    if (i % 2) (void)!write(fd, "GET /healthz HTTP/1.1\r\nHost:", 28);
    idle.push_back(fd);
  }
  EXPECT_EQ(Get(Port(), "/Vortank/ranking.php?userId=p-ascii").status, 200);
  EXPECT_EQ(Get(Port(), "/Vortank/randomName.php?userId=p-ascii").status, 200);
  for (int fd : idle) close(fd);
}

TEST_P(Http, RequestLogHasOneLinePerRequestAndNoIds) {
  Get(Port(), "/Vortank/ranking.php?userId=p-ascii");
  Get(Port(), "/Vortank/randomName.php?userId=p-emoji");
  Get(Port(), "/nothing");
  Get(Port(), "/Vortank/ranking.php?userId=bad%7Cid");
  // Stopped before reading, so that no worker is still busy when the lines are counted.
  service_->Stop();
  std::string text = AccessLogText();
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 4) << text;
  // The status follows directly after the path, so the query string with the id in it is left out.
  // Refused and unknown requests must be logged as well.
  EXPECT_NE(text.find("GET /Vortank/ranking.php 200 "), std::string::npos) << text;
  EXPECT_NE(text.find("us u=" + ShortHash("p-ascii") + "\n"), std::string::npos) << text;
  EXPECT_NE(text.find("GET /Vortank/randomName.php 200 "), std::string::npos) << text;
  EXPECT_NE(text.find("GET /nothing 404 "), std::string::npos) << text;
  EXPECT_NE(text.find("GET /Vortank/ranking.php 400 "), std::string::npos) << text;
  EXPECT_EQ(text.find("p-ascii"), std::string::npos) << "ids appear only hashed";
  EXPECT_EQ(text.find("bad"), std::string::npos) << "ids appear only hashed";
}

TEST_P(Http, StopClosesTheListenerAndKeepsTheData) {
  EXPECT_EQ(Get(Port(), "/healthz").status, 200);
  // Read while the service still listens, so that the request after Stop goes to the very port
  // that was in use.
  uint16_t port = Port();
  // TearDown destroys this service afterwards, so destruction has to work on one that is already
  // stopped.
  service_->Stop();
  EXPECT_EQ(Get(port, "/healthz").status, 0);
  EXPECT_TRUE(log::Contains("service: stopped listening"));
  EXPECT_TRUE(store_->Ping());
  EXPECT_EQ(store_->Count(), static_cast<int64_t>(TablePlayers().size()));
}

}  // namespace
}  // namespace vt::server
