#include "store/card_writer.h"

namespace pumpcard {
namespace {

/// The most cards queued: about 50 KB each, a few megabytes in all, and
/// more than enough to fill a commit's wait.
constexpr std::size_t kMostQueued = 64;

}  // namespace

CardWriter::CardWriter(CardStore store) : store_(std::move(store)), thread_([this] { run(); }) {}

CardWriter::~CardWriter() { finish(); }

void CardWriter::add(StoredCard card, std::string source) {
  std::unique_lock<std::mutex> guard(lock_);
  changed_.wait(guard, [&] { return queue_.size() < kMostQueued; });
  queue_.push_back({std::move(card), std::move(source)});
  changed_.notify_all();
}

std::vector<std::string> CardWriter::finish() {
  {
    std::lock_guard<std::mutex> guard(lock_);
    finishing_ = true;
    changed_.notify_all();
  }
  if (thread_.joinable()) thread_.join();
  return failures_;
}

void CardWriter::run() {
  for (;;) {
    std::deque<Queued> group;
    {
      std::unique_lock<std::mutex> guard(lock_);
      changed_.wait(guard, [&] { return finishing_ || !queue_.empty(); });
      if (queue_.empty()) return;
      group.swap(queue_);
      changed_.notify_all();
    }
    std::vector<const StoredCard*> cards;
    for (const Queued& queued : group) cards.push_back(&queued.card);
    if (storeCards(store_, cards).empty()) continue;
    for (const Queued& queued : group) {
      const std::string failure = storeCard(store_, queued.card);
      if (!failure.empty()) failures_.push_back(queued.source + ": cannot store the card in the card history: " + failure);
    }
  }
}

}  // namespace pumpcard
