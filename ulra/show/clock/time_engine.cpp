#include "ulra/show/clock/time_engine.h"

namespace ulra::show {

time_engine::time_engine(std::int64_t frame_rate, bool network_sync)
    : frame_rate_(frame_rate), network_sync_(network_sync) {}

double time_engine::now_us_locked() const { return 0.0; }

timing::time time_engine::get_time() const { return timing::time(0.0); }
double time_engine::speed() const { return speed_; }
bool time_engine::is_running() const { return speed_ != 0.0; }
void time_engine::set_speed(double new_speed) { speed_ = new_speed; }
void time_engine::seek(const timing::time&) {}
timing::date_time time_engine::date_time() const { return timing::date_time(); }

}  // namespace ulra::show
