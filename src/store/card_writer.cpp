/*
 * Passes packed cards from the callers to one thread per store through a bounded queue, each
 * thread storing whatever has gathered as one group. Every add must come before finish, which
 * leaves no thread to take a card.
 */
#include "store/card_writer.h"

namespace pumpcard {
namespace {

/// The most cards queued: about 70 KB each packed, a few megabytes in all, and
/// more than enough to fill a commit's wait.
constexpr std::size_t kMostQueued = 64;

}  // namespace

CardWriter::CardWriter(std::vector<CardStore> stores) : stores_(std::move(stores)) {
  // Each thread holds a reference into stores_, so the vector must not change size from here on.
  for (CardStore& store : stores_) threads_.emplace_back([this, &store] { run(store); });
}

CardWriter::~CardWriter() { finish(); }

void CardWriter::add(StoredCard card, std::string source) {
  Queued queued{packedCard(std::move(card)), std::move(source)};
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [&] { return queue_.size() < kMostQueued; });
  queue_.push_back(std::move(queued));
  // Adders and writers wait on the same condition, so waking just one could pick another adder and
  // leave the writers asleep.
  changed_.notify_all();
}

std::vector<std::string> CardWriter::finish() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    finishing_ = true;
    changed_.notify_all();
  }
  for (std::thread& thread : threads_) {
    if (thread.joinable()) thread.join();
  }
  // Needs no lock, as the joined threads can no longer append.
  return failures_;
}

void CardWriter::run(CardStore& store) {
  for (;;) {
    std::deque<Queued> group;
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [&] { return finishing_ || !queue_.empty(); });
      // Empty here means finishing, so cards still queued are taken before the thread ends.
      if (queue_.empty()) return;
      group.swap(queue_);
      changed_.notify_all();
    }
    std::vector<const PackedCard*> cards;
    for (const Queued& queued : group) cards.push_back(&queued.card);
    if (storePackedCards(store, cards).empty()) continue;
    for (const Queued& queued : group) {
      const std::string failure = storePackedCards(store, {&queued.card});
      if (failure.empty()) continue;
      std::lock_guard<std::mutex> guard(lock_);
      failures_.push_back(queued.source + ": cannot store the card in the card history: " + failure);
    }
  }
}

}  // namespace pumpcard
