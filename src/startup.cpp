#include "startup.h"

#include "database/database.h"

namespace tvx {
int run_application(int, char*[])
{
    db::initialize_database();
    return 0;
}
} // namespace tvx
