"""What the terrain tool tests share: damwrite loaded as a module (it is a
script without the .py ending) and a list of failed checks."""
import importlib.machinery
import importlib.util


def load_damwrite(path):
    loader = importlib.machinery.SourceFileLoader("damwrite", path)
    spec = importlib.util.spec_from_loader("damwrite", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


class Checks:
    def __init__(self):
        self.failures = []

    def __call__(self, ok, what):
        if not ok:
            self.failures.append(what)
            print("FAIL", what)
