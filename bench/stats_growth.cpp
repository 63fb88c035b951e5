// How the costs of two statistics grow: quantiles with the number of orders, found by selection or
// by sorting once, and pooled covariance with the number of groups. An item is one value of the
// data; each ratio is a cost over that of the first case.
#include "zeb/stats.h"

#include <cstdlib>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "harness.h"
#include "one_thread.h"

namespace zeb::bench {
namespace {

constexpr int64_t kFull = QLX_SS_MATRIX_FULL, kLayout = QLX_SS_STORAGE_BY_OBSERVATION;

// Normal data of p variables, with the buffers of quantiles and of pooled covariance.
struct Data {
  Data(int64_t p, int64_t n, int64_t orders, int64_t groups)
      : p(p),
        n(n),
        orders(orders),
        x(p * n),
        quantile_orders(orders),
        quantiles(p * orders),
        sorted(p * n),
        labels(n),
        flags(groups, 0),
        pooled_mean(p),
        pooled_cov(p * p) {
    std::mt19937 engine;
    std::normal_distribution<double> normal;
    for (double& value : x) value = normal(engine);
    for (int64_t k = 0; k < orders; ++k) quantile_orders[k] = (k + 1.0) / (orders + 1);
    for (int64_t i = 0; i < n; ++i) labels[i] = i % groups;
    __qlxdSSNewTask(&task, &this->p, &this->n, &kLayout, x.data(), nullptr, nullptr, 1);
    __qlxdSSEditQuantiles(task, &this->orders, quantile_orders.data(), quantiles.data(),
                          sorted.data(), &kLayout);
    __qlxdSSEditPooledCovariance(task, labels.data(), pooled_mean.data(), pooled_cov.data(),
                                 flags.data(), nullptr, nullptr);
    task->pooledCovStorage = &kFull;
  }
  ~Data() { __qlxSSDeleteTask(&task); }

  int64_t p, n, orders;
  std::vector<double> x, quantile_orders, quantiles, sorted;
  std::vector<int64_t> labels, flags;
  std::vector<double> pooled_mean, pooled_cov;
  SSTask* task = nullptr;
};

Prepare computing(SSCompute* routine, SSEstimateMask estimates, uint64_t method,
                  std::shared_ptr<Data> (*make)()) {
  return [=]() -> Work {
    return [=, data = make()] {
      if (routine(data->task, estimates, method, one_thread()) != QLX_SS_OK) std::abort();
    };
  };
}

template <int64_t kOrders>
std::shared_ptr<Data> with_orders() {
  return std::make_shared<Data>(1, 1'000'000, kOrders, 1);
}

template <int64_t kGroups>
std::shared_ptr<Data> in_groups() {
  return std::make_shared<Data>(4, 100'000, 1, kGroups);
}

template <int64_t kOrders>
void compare_orders() {
  Comparison("stats/quantiles/" + std::to_string(kOrders) + (kOrders > 1 ? " orders" : " order"),
             1'000'000)
      .ours("selection",
            computing(_qlxdSSQuantiles, QLX_SS_QUANTS, QLX_SS_METHOD_DEFAULT, with_orders<kOrders>))
      .baseline("with ORDER_STATS", computing(_qlxdSSQuantiles, QLX_SS_QUANTS | QLX_SS_ORDER_STATS,
                                              QLX_SS_METHOD_DEFAULT, with_orders<kOrders>));
}

const Suite suite([] {
  compare_orders<1>();
  compare_orders<3>();
  compare_orders<15>();
  Comparison("stats/pooled, groups", 4 * 100'000)
      .ours("2 groups", computing(_qlxdSSPooledCovariance, QLX_SS_POOLED_COV, QLX_SS_METHOD_RUNNING,
                                  in_groups<2>))
      .baseline("20 groups", computing(_qlxdSSPooledCovariance, QLX_SS_POOLED_COV,
                                       QLX_SS_METHOD_RUNNING, in_groups<20>))
      .baseline("200 groups", computing(_qlxdSSPooledCovariance, QLX_SS_POOLED_COV,
                                        QLX_SS_METHOD_RUNNING, in_groups<200>));
});

}  // namespace
}  // namespace zeb::bench
