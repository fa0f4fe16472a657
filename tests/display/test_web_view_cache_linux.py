"""The engine's HTTP cache in the web view data folder stays within its bound: a page that
fetches three times the bound in resources cacheable for a day leaves a cache folder no larger
than the bound, yet holding a good part of them."""

import till_server
from pelto_testing import wait_for
from till_display import linux_only, wait_beacon

pytestmark = linux_only

BOUND = 50 * 2**20


def size_of(folder):
    return sum(path.stat().st_size for path in folder.rglob("*") if path.is_file())


def test_the_http_cache_stays_within_its_bound(till, server):
    server.up(till_server.CACHEABLE)
    till.start(till.config("kassa"))
    fetched = int(wait_beacon(server, "fetched")["detail"])
    assert fetched == till_server.CACHEABLE_COUNT * till_server.CACHEABLE_BYTES > 2 * BOUND
    cache = till.webview_folder("kassa") / "cache"
    # The engine evicts behind the writes: the folder comes down to the bound once it has.
    wait_for(lambda: size_of(cache) <= BOUND, what=f"the cache within {BOUND} bytes")
    assert size_of(cache) > BOUND // 2, "the resources were cached at all"
