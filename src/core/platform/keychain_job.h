#pragma once

// Linux only: runs one QtKeychain job to its end (the Secret Service answers over D-Bus).

#include <qt6keychain/keychain.h>

#include <QCoroSignal>
#include <QCoroTask>

#include <memory>

namespace corvanta {

template <class Job>
QCoro::Task<std::unique_ptr<Job>> runKeychainJob(std::unique_ptr<Job> job) {
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    auto finished = qCoro(job.get(), &QKeychain::Job::finished);
    job->start();
    co_await std::move(finished);
    co_return job;
}

} // namespace corvanta
