#pragma once
// The cards of a batch stored beside the analysis rather than after each
// card: a thread of its own takes the cards as the analyses finish them and
// stores all that have come since its last commit in one transaction, so
// that the analyses never wait for the disk and a slow commit carries many
// cards. A card is in the history once its transaction is committed; a batch
// stopped before that has stored every earlier transaction whole.

#include <condition_variable>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "store/card_store.h"

namespace pumpcard {

class CardWriter {
 public:
  /// The writer takes each store for a thread of its own; the threads
  /// share the queue. One store is one writer, as SQLite has; several
  /// connections to a PostgreSQL server store in parallel, the server
  /// compressing the documents of each in a process of its own.
  explicit CardWriter(std::vector<CardStore> stores);
  ~CardWriter();
  CardWriter(const CardWriter&) = delete;
  CardWriter& operator=(const CardWriter&) = delete;

  /// Packs the card's documents on the caller's thread and queues it,
  /// `source` naming it in a failure (its well file); waits while the queue
  /// holds its most cards, so memory stays bounded.
  void add(StoredCard card, std::string source);

  /// Stores what is queued and stops the thread; the failures, one line a
  /// card that could not be stored ("wells/a.toml: ..."). A group whose
  /// transaction failed is stored again card by card, so that one bad card
  /// fails alone.
  std::vector<std::string> finish();

 private:
  struct Queued {
    PackedCard card;
    std::string source;
  };
  void run(CardStore& store);

  std::vector<CardStore> stores_;
  std::mutex lock_;
  std::condition_variable changed_;
  std::deque<Queued> queue_;
  bool finishing_ = false;
  std::vector<std::string> failures_;
  std::vector<std::thread> threads_;
};

}  // namespace pumpcard
