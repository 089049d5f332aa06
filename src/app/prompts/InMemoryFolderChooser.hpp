// InMemoryFolderChooser: a FolderChooser for tests. Answers each request at
// once with the next queued answer (cancelled when none is left) and records
// the requests it was given. GUI thread only, like the real one.
#pragma once

#include "app/prompts/FolderChooser.hpp"

#include <deque>
#include <utility>

namespace quillaby {

class InMemoryFolderChooser final : public FolderChooser {
public:
    void queue(Answer answer) { answers_.push_back(std::move(answer)); }
    const std::vector<Request>& requests() const { return requests_; }

    void chooseFolders(const Request& request, std::function<void(Answer)> done) override {
        requests_.push_back(request);
        Answer answer;
        if (!answers_.empty()) {
            answer = std::move(answers_.front());
            answers_.pop_front();
        }
        done(std::move(answer));
    }

private:
    std::deque<Answer> answers_;
    std::vector<Request> requests_;
};

} // namespace quillaby
