#pragma once

// The whole data store: one include for every operation.
#include "database/connection.h"
#include "database/schema.h"
#include "database/people.h"
#include "database/metrics.h"
#include "database/vials.h"
#include "database/supplies.h"
#include "database/schedules.h"
#include "database/schedule_rules.h"
#include "database/doses.h"
#include "database/dose_history.h"
#include "database/calc_logs.h"
#include "database/backup.h"
#include "database/auto_backup.h"
#include "database/watchlist.h"
#include "database/adherence.h"
