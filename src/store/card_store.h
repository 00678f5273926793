#pragma once
// The card history: every analysed card of every well, in an SQLite file or
// a PostgreSQL database, under one schema that the program creates and
// migrates (docs/history.md). A card is stored in one transaction, so a
// process killed at any point leaves each card whole or absent, and several
// processes store into one history at once without losing or doubling one.

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "store/sql_connection.h"
#include "store/stored_card.h"

namespace pumpcard {

/// The version of the schema this program writes. Version 1 kept the
/// result and the card in the row of figures; version 2 moved them to a table
/// of their own, so that the scans of a history read only the figures, and
/// added the worst loading; version 3 stores the documents packed
/// (store/document_packing.h), saying so in a column of their row.
inline constexpr int kCardSchemaVersion = 3;

struct CardStore {
  std::unique_ptr<SqlConnection> connection;
};

struct OpenedCardStore {
  std::optional<CardStore> store;
  std::string failure;  ///< one line, empty when opened
};

/// Whether `place` names a PostgreSQL database: a "postgresql://" or
/// "postgres://" URL. Anything else is the path of an SQLite file.
bool isPostgresUrl(const std::string& place);

/// Opens the history at `place` and brings its schema to the current
/// version, creating it in an empty database. Refused: a database that
/// cannot be opened, and one whose schema is newer than this program's.
OpenedCardStore openCardStore(const std::string& place, OpenMode mode);

/// Stores the card in one transaction, its figures and its documents
/// together: a card already stored under the same well and time is replaced
/// when this analysis is as new as the stored one or newer, and kept when it
/// is older. Returns the failure, or "".
std::string storeCard(CardStore& store, const StoredCard& card);

/// Stores the cards together in one transaction, each as storeCard stores
/// it: all of them, or none when any fails. One commit for many cards is
/// what lets a batch store as fast as it analyses where a commit waits for
/// the disk.
std::string storeCards(CardStore& store, const std::vector<const StoredCard*>& cards);

/// A card with its documents packed as the history keeps them: packing is
/// the one part of storing that scales with the documents' size, so a batch
/// packs each card where it was analysed, and the one writer of an SQLite
/// history only writes.
struct PackedCard {
  StoredCard figures;      ///< without its result and card texts
  std::string resultJson;  ///< packed
  std::string cardText;    ///< packed
};
PackedCard packedCard(StoredCard card);

/// storeCards of cards already packed.
std::string storePackedCards(CardStore& store, const std::vector<const PackedCard*>& cards);

/// A well's cards recorded from `since` (inclusive) until `until`
/// (exclusive), in time order, without their result and card texts; the
/// failure instead when the query fails.
struct CardHistory {
  std::vector<StoredCard> cards;
  std::string failure;
};
CardHistory cardHistory(CardStore& store, const std::string& wellId, std::optional<UtcTime> since,
                        std::optional<UtcTime> until);

/// One card, whole with its result and card texts as they were given
/// (unpacked); nothing when it is not stored, or when its documents do not
/// unpack (a damaged history).
std::optional<StoredCard> storedCard(CardStore& store, const std::string& wellId, UtcTime recordedAt);

/// Each well whose latest card is recorded at `since` or later, in the order
/// of the well ids, against the week of cards before its latest.
struct FleetStandings {
  std::vector<WellStanding> wells;
  std::string failure;
};
FleetStandings fleetStandings(CardStore& store, std::optional<UtcTime> since);

/// The schema version the database holds (0 for an empty one).
int storedSchemaVersion(CardStore& store);

/// The number of cards stored, and of documents: equal in a sound history.
struct StoredCounts {
  long long cards = 0;
  long long documents = 0;
};
StoredCounts storedCounts(CardStore& store);

namespace detail {

/// Opens the history and brings its schema to `version` only, as an older
/// program left it: for the tests of the migration.
OpenedCardStore openCardStoreAtVersion(const std::string& place, OpenMode mode, int version);

}  // namespace detail

}  // namespace pumpcard
