#include "src/worker_cells.h"

namespace vn {

void take_and_set_cancel(const CancelCell& cell) {
    CancelFlag flag = std::move(*cell);
    cell->reset();
    if (flag) flag->store(true);
}

void take_and_join_worker(const WorkerCell& cell) {
    std::thread worker = std::move(*cell);
    if (worker.joinable()) worker.join();
}

}  // namespace vn
